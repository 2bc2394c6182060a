// A module whose constructor, which the dynamic loader runs, drops a block of 4321 bytes.

#include <cstdlib>

namespace {

[[gnu::noinline]] void *allocate()
{
    return std::malloc(4321);
}

[[gnu::constructor]] void drop_a_block()
{
    void *volatile block = allocate();
    block = nullptr;
}

} // namespace
