/*
 * Each decision is a threshold on one running count of bytes, without_, and holds while the count
 * is below it, so it lapses with no further write. Deciding sets a threshold through lapse_at and
 * then raises the back-off level that the next one multiplies by.
 */
#include "strings/regexcachepolicy.h"

#include <bit>

#include <algorithm>

namespace Qor {

bool RegexCachePolicy::given_up() const
{
    return without_.load(std::memory_order_relaxed) < retry_at_.load(std::memory_order_relaxed);
}

std::size_t RegexCachePolicy::too_long() const
{
    return without_.load(std::memory_order_relaxed) <
                   spans_retry_at_.load(std::memory_order_relaxed)
               ? too_long_.load(std::memory_order_relaxed)
               : npos;
}

std::size_t RegexCachePolicy::lapse_at(std::size_t cost) const
{
    const std::size_t bytes = std::max(cost, least_cost);
    const std::size_t times = backoff();
    const std::size_t without = without_.load(std::memory_order_relaxed);
    // Dividing avoids the overflow that bytes * times could meet; a sum past the range becomes
    // npos. With cost 1000 and level 2, the threshold is 4096 * 4 = 16384 bytes beyond without.
    if (bytes > (npos - without) / times)
        return npos;
    return without + bytes * times;
}

void RegexCachePolicy::back_off()
{
    // 64 has six trailing zeros, so the level stops at 6 and backoff() at 1 << 6 = 64.
    constexpr unsigned longest = unsigned(std::countr_zero(longest_backoff));
    level_.store(std::min(level_.load(std::memory_order_relaxed) + 1, longest),
                 std::memory_order_relaxed);
}

void RegexCachePolicy::give_up(std::size_t cost)
{
    // Must precede back_off(), or this decision would already last the doubled time.
    retry_at_.store(lapse_at(cost), std::memory_order_relaxed);
    back_off();
}

void RegexCachePolicy::refuse_spans(std::size_t span, std::size_t cost)
{
    too_long_.store(span, std::memory_order_relaxed);
    spans_retry_at_.store(lapse_at(cost), std::memory_order_relaxed);
    back_off();
}

void RegexCachePolicy::leave_alone(std::size_t bytes)
{
    const std::size_t without = without_.load(std::memory_order_relaxed);
    retry_at_.store(bytes > npos - without ? npos : without + bytes, std::memory_order_relaxed);
}

void RegexCachePolicy::give_up_for_good()
{
    retry_at_.store(npos, std::memory_order_relaxed);
}

void RegexCachePolicy::lapse()
{
    // No count is below 0; a refusal of long spans and the back-off level both stay.
    retry_at_.store(0, std::memory_order_relaxed);
}

void RegexCachePolicy::served()
{
    if (level_.load(std::memory_order_relaxed) != 0)
        level_.store(0, std::memory_order_relaxed);
}

} // namespace Qor
