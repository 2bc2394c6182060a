// Stands in for a GL driver in the test of the sanitizers' settings: a module that keeps a
// one-time allocation which only its own static data points to, and hands its caller blocks that
// the caller must free, as glXChooseFBConfig does. It is named as Mesa's drivers are, so that a
// suppression by a driver's library name would match it.

#include <cstddef>
#include <cstdlib>

namespace {

void *table;

} // namespace

extern "C" [[gnu::visibility("default")]] void qor_stand_in_driver_start()
{
    table = std::realloc(table, 128);
}

// The caller's to free. Filled here, so that the allocation's stack keeps this frame.
extern "C" [[gnu::visibility("default")]] void *qor_stand_in_driver_choose(std::size_t size)
{
    auto *block = static_cast<unsigned char *>(std::malloc(size));
    if (block)
        block[0] = 1;
    return block;
}
