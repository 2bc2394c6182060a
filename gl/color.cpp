/*
 * Turns a float colour channel into a byte, with a defined result for every float.
 */
#include "gl/color.h"

#include <cmath>
#include <limits>

namespace Qor::GL {

std::uint8_t Color::to_byte(float channel)
{
    const float scaled = channel * 255;
    if (std::isnan(scaled))
        return 0;
    int value;
    // As a float, the int maximum rounds up to 2^31, which the cast could not hold.
    if (scaled >= static_cast<float>(std::numeric_limits<int>::max()))
        value = std::numeric_limits<int>::max();
    else if (scaled <= static_cast<float>(std::numeric_limits<int>::min()))
        value = std::numeric_limits<int>::min();
    else
        value = static_cast<int>(scaled);
    // -1 becomes 0xFFFFFFFF and then 255.
    return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFF);
}

} // namespace Qor::GL
