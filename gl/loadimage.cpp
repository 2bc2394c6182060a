#include "gl/loadimage.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "graphics/bad_image_data.h"
#include "graphics/unsupported_image_format.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/seekable.h"

namespace Qor::GL {

Graphics::Image load_collection_image(const DataFile::Collection &collection,
                                      const std::string &name)
{
    DataFile::Collection::RawFile file;
    try {
        file = collection.open_file(name);
    } catch (const key_error &) {
        throw IO::file_not_found(name);
    }
    // The decoders cannot tell which file they read, and the error of the item that asked for
    // the image names only the item's own file.
    Graphics::Image image;
    try {
        image.load_io(*file.stream);
    } catch (const Graphics::unsupported_image_format &e) {
        // Its message lists the bytes read, none for an empty file.
        const std::string what = e.what();
        throw Graphics::unsupported_image_format(file.place + ": " +
                                                 (what.empty() ? "empty" : what));
    } catch (const Graphics::bad_image_data &e) {
        throw Graphics::bad_image_data(file.place + ": " + e.what());
    }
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
