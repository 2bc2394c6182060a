#ifndef QOR_GRAPHICS_UNSUPPORTED_IMAGE_FORMAT_H_
#define QOR_GRAPHICS_UNSUPPORTED_IMAGE_FORMAT_H_

#include <stdexcept>

namespace Qor::Graphics {

// No loader recognises the data, or the data uses a variant that its loader does not decode.
class unsupported_image_format : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Qor::Graphics

#endif
