#ifndef QOR_CORE_TIME_H_
#define QOR_CORE_TIME_H_

#include "core/timedelta.h"
#include "core/timestamp.h"

#include <cstdint>
#include <sys/time.h>
#include <time.h>

namespace Qor::Time {

// The wall clock.
TimeStamp now();

// Processor time of the whole process, user and system.
TimeDelta get_cpu_time();

// Suspends the calling thread for the span; a signal restarts the whole span. A negative span
// throws system_error "nanosleep".
void sleep(const TimeDelta &span);

// Seconds and the rest, both with the sign of the count.
timeval rawtime_to_timeval(std::int64_t raw);
timespec rawtime_to_timespec(std::int64_t raw);
std::int64_t timeval_to_rawtime(const timeval &tv);

} // namespace Qor::Time

#endif
