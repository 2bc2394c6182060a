// Stands in for a GL driver in the test of the sanitizers' settings: a module that keeps a
// one-time allocation which only its own static data points to.

#include <cstdlib>

namespace {

void *table;

} // namespace

extern "C" [[gnu::visibility("default")]] void qor_stand_in_driver_start()
{
    table = std::realloc(table, 128);
}
