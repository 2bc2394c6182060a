#ifndef QOR_GL_COLOR_H_
#define QOR_GL_COLOR_H_

#include <cstdint>

namespace Qor::GL {

// An RGBA colour of four floats.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }

    // The low eight bits of channel * 255 truncated toward zero (1 gives 255; no clamping).
    // NaN gives 0; products beyond the int range count as the nearest int.
    static std::uint8_t to_byte(float channel);

    friend constexpr bool operator==(const Color &, const Color &) = default;
};

} // namespace Qor::GL

#endif
