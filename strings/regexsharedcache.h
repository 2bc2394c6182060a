#ifndef QOR_STRINGS_REGEXSHAREDCACHE_H_
#define QOR_STRINGS_REGEXSHAREDCACHE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include <algorithm>

namespace Qor {

// The cache of a lazy DFA that the searches of one pattern share, however many run at once.
// Searches read a generation of it without a lock: what they find there was published with
// release stores, and each search holds the generation it reads. Builders add to it under
// building(). A full generation is replaced by a fresh one while searches in the old one go
// on, and freed when the last of them lets it go, so no search waits for a reset; and the
// memory of a pattern's cache is one generation's bound, briefly two, whatever the number of
// searches. Generations are numbered, so that a search finds with a load that the one an
// earlier search held is still in use.
template <typename Generation>
class RegexSharedCache {
public:
    // A generation as searches hold it, and its number; kept between searches.
    struct Hold {
        std::shared_ptr<Generation> generation;
        std::uint64_t number = 0;
    };

    explicit RegexSharedCache(std::size_t bound)
        : bound_(bound)
    {}

    RegexSharedCache(const RegexSharedCache &) = delete;
    RegexSharedCache &operator=(const RegexSharedCache &) = delete;

    // Makes hold hold the generation that searches use now and returns it: one made by make()
    // under building() where there is none, unless make() returns null, as it does while the
    // cache is given up.
    template <typename Make>
    Generation *take(Hold &hold, Make &&make)
    {
        if (hold.generation && hold.number == number_.load(std::memory_order_acquire))
            return hold.generation.get();
        // Freed, where this was its last hold, once the locks are let go.
        const std::shared_ptr<Generation> released = std::move(hold.generation);
        {
            const std::lock_guard<std::mutex> lock(current_mutex_);
            if (current_) {
                hold_current(hold);
                return hold.generation.get();
            }
        }
        const std::lock_guard lock(building_);
        if (!current_)
            if (std::shared_ptr<Generation> made = make())
                publish(std::move(made));
        hold_current(hold);
        return hold.generation.get();
    }
    // Whether hold holds a generation that searches no longer use.
    bool stale(const Hold &hold) const
    {
        return hold.generation && hold.number != number_.load(std::memory_order_acquire);
    }
    // The number of the generation in use now.
    std::uint64_t number(std::memory_order order = std::memory_order_acquire) const
    {
        return number_.load(order);
    }

    // Under building(), or the lock that take() takes: makes hold hold the current generation.
    void hold_current(Hold &hold) const
    {
        hold.generation = current_;
        hold.number = number_.load(std::memory_order_relaxed);
    }

    // Held while building.
    std::mutex &building() { return building_; }

    // Under building(): whether generation is the one searches use now.
    bool is_current(const Generation *generation) const { return current_.get() == generation; }
    // Under building(): a fresh generation in place of the current one.
    void replace(std::shared_ptr<Generation> fresh) { publish(std::move(fresh)); }
    // Under building(): the current generation, null where dropped.
    const std::shared_ptr<Generation> &building_current() const { return current_; }

    // Under building(): drops the current generation.
    void drop() { publish(nullptr); }

    // Under building(): records the bytes that the current generation holds, which counted()
    // tells without a lock.
    void count(std::size_t bytes) { counted_.store(bytes, std::memory_order_relaxed); }
    std::size_t counted() const { return counted_.load(std::memory_order_relaxed); }

    // The bytes a generation may hold.
    std::size_t bound() const { return bound_.load(std::memory_order_relaxed); }
    // Bounds it to fewer bytes; for tests.
    void limit(std::size_t bytes)
    {
        std::size_t now = bound_.load(std::memory_order_relaxed);
        while (bytes < now && !bound_.compare_exchange_weak(now, bytes, std::memory_order_relaxed))
            ;
    }

private:
    // The generation replaced is freed, where no search holds it, outside the lock that
    // searches take.
    void publish(std::shared_ptr<Generation> generation)
    {
        std::shared_ptr<Generation> replaced;
        const std::lock_guard<std::mutex> lock(current_mutex_);
        replaced = std::exchange(current_, std::move(generation));
        // A search that sees the new number sees the bytes counted of it; and the number
        // changes in the one order of all that is read or written so (see number()).
        counted_.store(0, std::memory_order_relaxed);
        number_.fetch_add(1, std::memory_order_seq_cst);
    }

    std::mutex building_;
    // Guards the copying and the changing of current_, which only builders change.
    mutable std::mutex current_mutex_;
    std::shared_ptr<Generation> current_;
    std::atomic<std::uint64_t> number_{1};
    std::atomic<std::size_t> bound_;
    std::atomic<std::size_t> counted_{0};
};

} // namespace Qor

#endif
