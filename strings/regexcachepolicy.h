#ifndef QOR_STRINGS_REGEXCACHEPOLICY_H_
#define QOR_STRINGS_REGEXCACHEPOLICY_H_

#include <atomic>
#include <cstddef>

namespace Qor {

// What the searches of one lazy DFA decide about its cache for longer than a search: whether
// they go without it, for how long, from which span on, and how far the back-off has grown.
// The DFAs make each decision from what the deciding search did itself, never from what other
// searches did to the cache meanwhile, so that searches at once decide as one does; both DFAs
// keep them here, by the same rules:
// - A decision lapses once the searches that went without the cache have searched the bytes it
//   was made for: its cost, at least least_cost, times the back-off.
// - Each decision that finds the cache wanting doubles the back-off, up to longest_backoff
//   times; searches that show the cache serving again start it over.
// Searches read all of it without a lock; decisions are made under the lock of the cache's
// builders.
class RegexCachePolicy {
public:
    static constexpr std::size_t npos = std::size_t(-1);
    static constexpr std::size_t least_cost = 4096;
    static constexpr unsigned longest_backoff = 64;

    RegexCachePolicy() = default;
    RegexCachePolicy(const RegexCachePolicy &) = delete;
    RegexCachePolicy &operator=(const RegexCachePolicy &) = delete;

    // Whether a search over span bytes goes without the cache now; where it does, its bytes
    // count towards the lapse of the decision. Every search asks: inline, and reads alone
    // where the cache is used.
    bool goes_without(std::size_t span)
    {
        const std::size_t without = without_.load(std::memory_order_relaxed);
        if (without >= retry_at_.load(std::memory_order_relaxed) &&
            (span < too_long_.load(std::memory_order_relaxed) ||
             without >= spans_retry_at_.load(std::memory_order_relaxed)))
            return false;
        without_.fetch_add(span, std::memory_order_relaxed);
        return true;
    }

    // Whether searches go without the cache now, whatever their span.
    bool given_up() const;
    // The spans from which searches go without it now; npos where none.
    std::size_t too_long() const;
    // What the next decision is multiplied by: 1, 2, 4, ... longest_backoff.
    std::size_t backoff() const { return std::size_t(1) << level_.load(std::memory_order_relaxed); }
    // The bytes searched without the cache so far.
    std::size_t searched_without() const { return without_.load(std::memory_order_relaxed); }

    // Under the builders' lock: searches go without the cache for cost bytes times the
    // back-off, which then doubles.
    void give_up(std::size_t cost);
    // The same for searches over span bytes or more.
    void refuse_spans(std::size_t span, std::size_t cost);
    // Searches go without the cache until those without it have searched bytes more; the
    // back-off stays as it is.
    void leave_alone(std::size_t bytes);
    // Searches go without the cache from now on.
    void give_up_for_good();
    // Ends the decision that every search goes without the cache now.
    void lapse();
    // Searches found their states in the cache for at least half their bytes: the back-off
    // starts over. Writes only where it had grown.
    void served();

private:
    // The bytes searched without the cache at which a decision of cost lapses.
    std::size_t lapse_at(std::size_t cost) const;
    void back_off();

    // The bytes searched without the cache; until it reaches retry_at_, every search goes
    // without it, and until it reaches spans_retry_at_, those of too_long_ bytes or more.
    std::atomic<std::size_t> without_{0};
    std::atomic<std::size_t> retry_at_{0};
    std::atomic<std::size_t> too_long_{npos};
    std::atomic<std::size_t> spans_retry_at_{0};
    std::atomic<unsigned> level_{0};
};

} // namespace Qor

#endif
