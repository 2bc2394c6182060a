// A module whose constructor, which the dynamic loader runs, drops a block of 4321 bytes.

#include <cstdlib>

namespace {

// Where the block's address ends up, so that the allocation is not optimised away.
void *volatile last_block;

[[gnu::constructor]] void drop_a_block()
{
    last_block = std::malloc(4321);
    last_block = nullptr;
}

} // namespace
