#ifndef QOR_GRAPHICS_JPEGLOADER_H_
#define QOR_GRAPHICS_JPEGLOADER_H_

#include "graphics/registeredimageloader.h"

#include <memory>
#include <string>

namespace Qor::IO {
class Seekable;
}

namespace Qor::Graphics {

// JPEG files through libjpeg, always decoded to RGB (grey pictures too).
class JpegLoader : public RegisteredImageLoader<JpegLoader> {
public:
    static constexpr unsigned signature_size = 3;

    explicit JpegLoader(IO::Seekable &io);
    ~JpegLoader() override;

    static bool detect(const std::string &signature);

    void load(Image &image) override;

private:
    struct Record;

    void decode(Image &image);

    std::unique_ptr<Record> record_;
};

} // namespace Qor::Graphics

#endif
