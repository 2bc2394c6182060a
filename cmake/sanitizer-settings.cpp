// The sanitizers' settings of every program that a sanitized build makes (qor_executable links
// them in), so that any process that makes a GL context gets them without asking: test
// binaries, fuzz targets and the show's own program alike.

#include <dlfcn.h>
#include <link.h>

namespace {

using Dlclose = int (*)(void *);

Dlclose next_dlclose()
{
    static const auto next = reinterpret_cast<Dlclose>(dlsym(RTLD_NEXT, "dlclose"));
    return next;
}

} // namespace

// Closing the X display unloads the GL driver. A driver keeps one-time allocations that only
// its own static data points to; once it is unloaded, the leak checker finds them unreachable
// and cannot name the library they came from: its code may be gone, or another library mapped
// where it was. So no module is ever unloaded here: each is marked never to be deleted just
// before its last handle closes. Its data then stays a root of the leak check, which is what
// keeps the driver's own blocks from being reported; and the thread sanitizer, told to ignore
// the driver, stops the program where it is unloaded. This dlclose takes the place of the C
// library's for every library of the process, the driver's loader included.
extern "C" int dlclose(void *handle) noexcept
{
    link_map *module = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module->l_name[0] != '\0')
        dlopen(module->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return next_dlclose()(handle);
}

// No suppression names a GL library: one would match every block that the library hands to
// our code, such as the list of glXChooseFBConfig, and hide it when we drop it. The driver's
// own blocks stay reachable through its data, as it is never unloaded (see dlclose). A driver
// that still needs a suppression gets one for the function inside it that allocates, never
// for its library. A draw leaves blocks that the sanitizer runtime allocated for itself, with
// only its own frames on the stack. Loading the driver leaves the dynamic loader's resized
// list of global objects; only that allocation of the loader is its own: whatever it runs (a
// library's constructors) stays checked.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libubsan.so\n"
           "leak:add_to_global_resize\n";
}

// A program's messages stay its own: the suppressions that matched are not listed after them.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}

// The driver's threads synchronise in code that the thread sanitizer does not see.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:_dri.so\n"
           "race:_dri.so\n";
}
