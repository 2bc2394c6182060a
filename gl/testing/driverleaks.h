#ifndef QOR_GL_TESTING_DRIVERLEAKS_H_
#define QOR_GL_TESTING_DRIVERLEAKS_H_

#if defined(__SANITIZE_ADDRESS__)
#define QOR_GL_TESTING_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_GL_TESTING_LEAK_CHECKED 1
#endif
#endif
#ifdef QOR_GL_TESTING_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace Qor::GL::Testing {

// Mesa keeps a few bytes of its blitter (multisample resolves, mipmaps of volumes) for good;
// they are not ours to free. Leaks made in the scope are not reported.
class IgnoreDriverLeaks {
public:
#ifdef QOR_GL_TESTING_LEAK_CHECKED
    IgnoreDriverLeaks() { __lsan_disable(); }
    ~IgnoreDriverLeaks() { __lsan_enable(); }
#else
    IgnoreDriverLeaks() {}
    ~IgnoreDriverLeaks() {}
#endif
    IgnoreDriverLeaks(const IgnoreDriverLeaks &) = delete;
    IgnoreDriverLeaks &operator=(const IgnoreDriverLeaks &) = delete;
};

} // namespace Qor::GL::Testing

#endif
