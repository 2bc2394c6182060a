// Preloaded into a program by the test of the sanitizers' settings, it does what the GL library
// does with its driver: loads the stand-in driver named by QOR_STAND_IN_DRIVER, starts it and
// unloads it again. With QOR_STAND_IN_LEAK set, it also leaks a block of 4321 bytes of its own
// and drops a block of 2345 bytes that the driver handed it, as code that forgets to XFree the
// list of glXChooseFBConfig does: the leak checker must still report both.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

void *volatile dropped;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "stand-in loader: %s: %s\n", what, dlerror());
    std::abort();
}

[[gnu::constructor]] void load_and_unload_the_driver()
{
    const char *path = std::getenv("QOR_STAND_IN_DRIVER");
    void *driver = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!driver)
        fail("cannot load the stand-in driver");
    const auto start = reinterpret_cast<void (*)()>(dlsym(driver, "qor_stand_in_driver_start"));
    if (!start)
        fail("no start in the stand-in driver");
    start();
    const bool leak = std::getenv("QOR_STAND_IN_LEAK") != nullptr;
    if (leak) {
        const auto choose =
            reinterpret_cast<void *(*)(std::size_t)>(dlsym(driver, "qor_stand_in_driver_choose"));
        if (!choose)
            fail("no choose in the stand-in driver");
        dropped = choose(2345);
    }
    if (dlclose(driver) != 0)
        fail("cannot unload the stand-in driver");
    if (leak)
        dropped = std::malloc(4321);
    dropped = nullptr;
}

} // namespace
