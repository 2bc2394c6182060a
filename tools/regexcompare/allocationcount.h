#ifndef QOR_TOOLS_REGEXCOMPARE_ALLOCATIONCOUNT_H_
#define QOR_TOOLS_REGEXCOMPARE_ALLOCATIONCOUNT_H_

#include <cstdint>

namespace RegexCompare {

// The allocations made through operator new, which this program counts on every thread.
class AllocationCount {
public:
    // Those of the calling thread so far.
    static std::uint64_t on_this_thread();
};

} // namespace RegexCompare

#endif
