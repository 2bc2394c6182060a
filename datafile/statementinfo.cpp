/*
 * Computes where each argument of a statement lies in its storage and numbers the definitions as
 * they are constructed.
 */
#include "datafile/statementinfo.h"

#include <atomic>
#include <cstddef>

namespace Qor::DataFile {

namespace {

struct Slot {
    std::size_t size;
    std::size_t align;
};

template <typename T>
constexpr Slot slot_of = {sizeof(T), alignof(T)};

Slot storage_of(char letter)
{
    switch (letter) {
    case 'b':
        return slot_of<bool>;
    case 'i':
        return slot_of<long>;
    case 'f':
        return slot_of<double>;
    case 's':
    case 'e':
        return slot_of<std::string>;
    default:
        return {0, 1};
    }
}

} // namespace

StatementInfo::StatementInfo(const std::string &kw, const std::string &sig)
    : keyword(kw)
    , signature(sig)
{
    // Shared by all threads, hence atomic; incrementing first makes 1 the first serial and leaves
    // 0 for none.
    static std::atomic<std::uint64_t> last_serial{0};
    serial = ++last_serial;
    std::size_t running = 0;
    offsets.reserve(sig.size());
    for (char letter : sig) {
        Slot slot = storage_of(letter);
        // Rounds up to a multiple of the alignment: for "bf" with doubles aligned to 8, (1 + 7) /
        // 8 * 8 = 8.
        running = (running + slot.align - 1) / slot.align * slot.align;
        offsets.push_back(static_cast<std::uint32_t>(running));
        running += slot.size;
    }
    size = static_cast<std::uint32_t>(running);
}

} // namespace Qor::DataFile
