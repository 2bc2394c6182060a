// The program's own __cxa_throw. It is exported from the executable, so it takes the place of
// the runtime's entry for the whole process, shared libraries included, and forwards to the
// runtime's entry after noting the throw.

#include "core/throwhook.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
#define QOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ASAN 1
#endif
#endif

#if defined(QOR_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using ThrowEntry = void (*)(void *, std::type_info *, void (*)(void *));

ThrowEntry find_runtime_throw()
{
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return nullptr;
    // The versioned lookup passes over the unversioned definition below (and over the address
    // sanitizer's unversioned interceptor) to the C++ runtime's own.
    auto entry = reinterpret_cast<ThrowEntry>(dlvsym(self, "__cxa_throw", "CXXABI_1.3"));
    dlclose(self);
    return entry;
}

ThrowEntry runtime_throw()
{
    static const ThrowEntry entry = find_runtime_throw();
    return entry;
}

// Looked up before main; a throw from an earlier static initialiser looks it up itself.
const ThrowEntry runtime_throw_at_start = runtime_throw();

} // namespace

extern "C" void __cxa_throw(void *object, std::type_info *type, void (*destroy)(void *))
{
    Qor::Debug::Detail::note_throw();
    if (ThrowEntry entry = runtime_throw()) {
#if defined(QOR_ASAN)
        // What the sanitizer's own interceptor, passed over above, would do: the frames that
        // the exception unwinds must not stay poisoned.
        __asan_handle_no_return();
#endif
        entry(object, type, destroy);
    }
    std::terminate();
}
