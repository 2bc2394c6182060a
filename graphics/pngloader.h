#ifndef QOR_GRAPHICS_PNGLOADER_H_
#define QOR_GRAPHICS_PNGLOADER_H_

#include "graphics/registeredimageloader.h"

#include <memory>
#include <string>

namespace Qor::IO {
class Base;
}

namespace Qor::Graphics {

// 8-bit PNG files through libpng: the samples as stored (palette files give their indices).
class PngLoader : public RegisteredImageLoader<PngLoader> {
public:
    static constexpr unsigned signature_size = 8;

    // signature_bytes: how many bytes of io the caller has already consumed.
    explicit PngLoader(IO::Base &io, unsigned signature_bytes = 0);
    ~PngLoader() override;

    static bool detect(const std::string &signature);

    void load(Image &image) override;

private:
    struct Record;

    void decode(Image &image);

    std::unique_ptr<Record> record_;
};

} // namespace Qor::Graphics

#endif
