#ifndef QOR_GRAPHICS_BMPLOADER_H_
#define QOR_GRAPHICS_BMPLOADER_H_

#include "graphics/registeredimageloader.h"

#include <cstddef>
#include <string>

namespace Qor::IO {
class Base;
}

namespace Qor::Graphics {

// Uncompressed Windows bitmaps of 8, 24 or 32 bits per pixel, read strictly sequentially. The
// rows keep the file's 4-byte padding as the image stride.
class BmpLoader : public RegisteredImageLoader<BmpLoader> {
public:
    static constexpr unsigned signature_size = 2;

    // signature_bytes: how many bytes of io the caller has already consumed (at most 10).
    explicit BmpLoader(IO::Base &io, unsigned signature_bytes = 0);
    ~BmpLoader() override;

    static bool detect(const std::string &signature);

    void load(Image &image) override;

private:
    // Exactly size bytes, or bad_image_data "premature end of file".
    void read(char *data, std::size_t size);
    void skip(std::uint32_t size);

    IO::Base &io_;
    unsigned signature_bytes_;
};

} // namespace Qor::Graphics

#endif
