/*
 * Reads the system clocks and suspends the thread, translating between the system's two-part
 * structures and single microsecond counts. The conversions at the end serve the rest: now() packs
 * its timeval with one, and sleep() splits its span with another before calling nanosleep.
 */
#include "core/time.h"

#include "core/system_error.h"

#include <cerrno>
#include <sys/resource.h>

namespace Qor::Time {

TimeStamp now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return TimeStamp(timeval_to_rawtime(tv));
}

TimeDelta get_cpu_time()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * usec;
}

void sleep(const TimeDelta &span)
{
    timespec duration = rawtime_to_timespec(span.raw());
    // No remainder is requested, so duration keeps its full value for the next round.
    while (nanosleep(&duration, nullptr) == -1) {
        int error = errno;
        if (error != EINTR)
            throw system_error("nanosleep", error);
    }
}

timeval rawtime_to_timeval(std::int64_t raw)
{
    timeval tv;
    tv.tv_sec = raw / 1000000;
    tv.tv_usec = raw % 1000000;
    return tv;
}

timespec rawtime_to_timespec(std::int64_t raw)
{
    timespec ts;
    ts.tv_sec = raw / 1000000;
    // For 2000001 the rest is 1 microsecond, which becomes 1000 nanoseconds.
    ts.tv_nsec = raw % 1000000 * 1000;
    return ts;
}

std::int64_t timeval_to_rawtime(const timeval &tv)
{
    // Widened before multiplying, so that a narrower tv_sec cannot overflow.
    return static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

} // namespace Qor::Time
