#include "gl/loadimage.h"

#include "datafile/collection.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/seekable.h"

#include <memory>

namespace Qor::GL {

Graphics::Image load_collection_image(const DataFile::Collection &collection,
                                      const std::string &name)
{
    const std::unique_ptr<IO::Seekable> io(collection.open_raw(name));
    if (!io)
        throw IO::file_not_found(name);
    Graphics::Image image;
    image.load_io(*io);
    return image;
}

Graphics::Image decode_image(const std::string &bytes)
{
    IO::Memory io(bytes.data(), static_cast<unsigned>(bytes.size()));
    Graphics::Image image;
    image.load_io(io);
    return image;
}

} // namespace Qor::GL
