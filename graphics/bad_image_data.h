#ifndef QOR_GRAPHICS_BAD_IMAGE_DATA_H_
#define QOR_GRAPHICS_BAD_IMAGE_DATA_H_

#include <stdexcept>

namespace Qor::Graphics {

// The image data is damaged or cut short.
class bad_image_data : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Qor::Graphics

#endif
