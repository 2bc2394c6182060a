#ifndef QOR_GRAPHICS_REGISTEREDIMAGELOADER_H_
#define QOR_GRAPHICS_REGISTEREDIMAGELOADER_H_

#include "graphics/imageloader.h"

#include <memory>
#include <string>

namespace Qor::Graphics {

// The base of a concrete loader T, which it registers before main. T provides
// `static constexpr unsigned signature_size`, `static bool detect(const std::string &)` and a
// constructor taking the stream alone.
template <typename T>
class RegisteredImageLoader : public ImageLoader {
public:
    class Register : public RegisterBase {
    public:
        unsigned get_signature_size() const override { return T::signature_size; }
        bool detect(const std::string &signature) const override { return T::detect(signature); }
        std::unique_ptr<ImageLoader> create(IO::Seekable &io) const override
        {
            return std::make_unique<T>(io);
        }
    };

protected:
    // Naming the registration makes every loader that is constructed somewhere register.
    RegisteredImageLoader() { static_cast<void>(&registration); }

private:
    static Register registration;
};

template <typename T>
typename RegisteredImageLoader<T>::Register RegisteredImageLoader<T>::registration;

} // namespace Qor::Graphics

#endif
