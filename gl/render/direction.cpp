#include "gl/render/direction.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

LinAl::Vector3 normalize_direction(const LinAl::Vector3 &v, const char *operation)
{
    const LinAl::Vector3 unit = LinAl::normalize(v);
    if (!std::isfinite(unit.x()) || !std::isfinite(unit.y()) || !std::isfinite(unit.z()))
        throw std::invalid_argument(operation);
    return unit;
}

} // namespace Qor::GL
