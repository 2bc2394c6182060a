#ifndef QOR_GL_LOADIMAGE_H_
#define QOR_GL_LOADIMAGE_H_

#include "graphics/image.h"

#include <string>

namespace Qor::DataFile {
class Collection;
}

namespace Qor::GL {

// Decodes a collection's item; IO::file_not_found when the collection has no such name. An
// image that does not decode is an error of its type that names where the file was read
// ("./data/pages/page5.png: empty").
Graphics::Image load_collection_image(const DataFile::Collection &collection,
                                      const std::string &name);
// Decodes an image file held in memory.
Graphics::Image decode_image(const std::string &bytes);

} // namespace Qor::GL

#endif
