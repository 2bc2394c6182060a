/*
 * Keeps points in time apart from spans, though both are microsecond counts: the difference of two
 * stamps is a TimeDelta, and a stamp shifted by a TimeDelta is a stamp again. Shifts and
 * differences wrap around at the 64-bit limits.
 */
#ifndef QOR_CORE_TIMESTAMP_H_
#define QOR_CORE_TIMESTAMP_H_

#include "core/timedelta.h"

#include <compare>
#include <cstdint>

namespace Qor::Time {

// A point in time in microseconds since the Unix epoch; 0 is taken as "not set".
class TimeStamp {
public:
    constexpr TimeStamp() = default;
    // Explicit, so that a bare number does not turn into a point in time unnoticed.
    constexpr explicit TimeStamp(std::int64_t raw)
        : raw_(raw)
    {}

    constexpr std::int64_t raw() const { return raw_; }
    constexpr auto operator<=>(const TimeStamp &) const = default;

    TimeStamp &operator+=(const TimeDelta &delta)
    {
        raw_ = Detail::wrapping_add(raw_, delta.raw());
        return *this;
    }

    TimeStamp &operator-=(const TimeDelta &delta)
    {
        raw_ = Detail::wrapping_sub(raw_, delta.raw());
        return *this;
    }

private:
    std::int64_t raw_ = 0;
};

inline TimeDelta operator-(const TimeStamp &a, const TimeStamp &b)
{
    return TimeDelta(Detail::wrapping_sub(a.raw(), b.raw()));
}

// The stamp is taken by value, so the compound operator changes a copy.
inline TimeStamp operator+(TimeStamp stamp, const TimeDelta &delta)
{
    return stamp += delta;
}

inline TimeStamp operator-(TimeStamp stamp, const TimeDelta &delta)
{
    return stamp -= delta;
}

} // namespace Qor::Time

#endif
