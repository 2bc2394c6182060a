#include "gl/render/direction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qor::GL {

LinAl::Vector3 normalize_direction(const LinAl::Vector3 &v, const char *operation)
{
    // A squared length that underflows to 0 leaves too little to tell a direction by.
    if (!LinAl::is_finite(v) || LinAl::dot(v, v) == 0)
        throw std::invalid_argument(operation);
    // Scaled first, so that huge components cannot overflow the squared length.
    return LinAl::normalize(v / std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())}));
}

} // namespace Qor::GL
