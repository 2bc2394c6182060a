#ifndef QOR_CORE_TIMEDELTA_H_
#define QOR_CORE_TIMEDELTA_H_

#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace Qor {
class LexicalConverter;
} // namespace Qor

namespace Qor::Time {

// A span of time in microseconds, negative allowed.
class TimeDelta {
public:
    constexpr TimeDelta() = default;
    constexpr explicit TimeDelta(std::int64_t raw)
        : raw_(raw)
    {}

    constexpr std::int64_t raw() const { return raw_; }
    constexpr explicit operator bool() const { return raw_ != 0; }
    constexpr auto operator<=>(const TimeDelta &) const = default;

    TimeDelta &operator+=(const TimeDelta &other);
    TimeDelta &operator-=(const TimeDelta &other);
    template <typename S>
    TimeDelta &operator*=(S scalar);
    template <typename S>
    TimeDelta &operator/=(S scalar);

private:
    std::int64_t raw_ = 0;
};

inline constexpr TimeDelta zero{0};
inline constexpr TimeDelta usec{1};
inline constexpr TimeDelta msec{1000};
inline constexpr TimeDelta sec{1000000};
inline constexpr TimeDelta min{60000000};
inline constexpr TimeDelta hour{3600000000};
inline constexpr TimeDelta day{86400000000};
inline constexpr TimeDelta week{604800000000};

namespace Detail {

template <typename S>
concept Scalar = std::is_arithmetic_v<S> && !std::is_same_v<S, bool>;

// Sums wrap around like the machine's integers instead of being undefined.
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// A floating-point result truncated toward zero; NaN and values outside the 64-bit range throw.
template <std::floating_point F>
std::int64_t truncate(F value, const char *operation)
{
    if (std::isnan(value))
        throw std::domain_error(operation);
    // 2 to the 63rd power is exact in every floating-point type.
    constexpr F limit = F(9223372036854775808.0);
    if (!(value >= -limit && value < limit))
        throw std::range_error(operation);
    return static_cast<std::int64_t>(value);
}

// Floating-point scalars compute in their own precision (a float rounds the count to float
// first); integer scalars compute exactly and throw when the result leaves the 64-bit range.
template <Scalar S>
std::int64_t multiply(std::int64_t raw, S scalar)
{
    constexpr const char *operation = "TimeDelta::operator*";
    if constexpr (std::floating_point<S>) {
        return truncate(static_cast<S>(raw) * scalar, operation);
    } else {
        std::int64_t result;
        if (__builtin_mul_overflow(raw, scalar, &result))
            throw std::range_error(operation);
        return result;
    }
}

template <Scalar S>
std::int64_t divide(std::int64_t raw, S scalar)
{
    constexpr const char *operation = "TimeDelta::operator/";
    if constexpr (std::floating_point<S>) {
        return truncate(static_cast<S>(raw) / scalar, operation);
    } else {
        if (scalar == 0)
            throw std::domain_error(operation);
        if constexpr (std::is_signed_v<S>) {
            std::int64_t divisor = scalar;
            if (raw == INT64_MIN && divisor == -1)
                throw std::range_error(operation);
            return raw / divisor;
        } else {
            // The divisor may be beyond the signed range: divide the magnitudes.
            std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : raw;
            std::uint64_t quotient = magnitude / scalar;
            return static_cast<std::int64_t>(raw < 0 ? 0 - quotient : quotient);
        }
    }
}

} // namespace Detail

inline TimeDelta operator+(const TimeDelta &a, const TimeDelta &b)
{
    return TimeDelta(Detail::wrapping_add(a.raw(), b.raw()));
}

inline TimeDelta operator-(const TimeDelta &a, const TimeDelta &b)
{
    return TimeDelta(Detail::wrapping_sub(a.raw(), b.raw()));
}

template <Detail::Scalar S>
TimeDelta operator*(const TimeDelta &delta, S scalar)
{
    return TimeDelta(Detail::multiply(delta.raw(), scalar));
}

template <Detail::Scalar S>
TimeDelta operator*(S scalar, const TimeDelta &delta)
{
    return TimeDelta(Detail::multiply(delta.raw(), scalar));
}

// Integer division by zero throws std::domain_error; floating-point division by zero leaves the
// range and throws std::range_error (0 by 0 is NaN: std::domain_error).
template <Detail::Scalar S>
TimeDelta operator/(const TimeDelta &delta, S scalar)
{
    return TimeDelta(Detail::divide(delta.raw(), scalar));
}

inline double operator/(const TimeDelta &a, const TimeDelta &b)
{
    return static_cast<double>(a.raw()) / static_cast<double>(b.raw());
}

inline TimeDelta &TimeDelta::operator+=(const TimeDelta &other)
{
    return *this = *this + other;
}

inline TimeDelta &TimeDelta::operator-=(const TimeDelta &other)
{
    return *this = *this - other;
}

template <typename S>
TimeDelta &TimeDelta::operator*=(S scalar)
{
    return *this = *this * scalar;
}

template <typename S>
TimeDelta &TimeDelta::operator/=(S scalar)
{
    return *this = *this / scalar;
}

// The text form: "0", "999µs", "1.500ms", "5.500s", "1:30", "1:01:40", "2-03:00:00", with a
// leading "-" for negative spans.
void operator<<(LexicalConverter &conv, const TimeDelta &delta);

} // namespace Qor::Time

#endif
