#ifndef QOR_STRINGS_TESTING_FUZZCHECK_H_
#define QOR_STRINGS_TESTING_FUZZCHECK_H_

// The checks of fuzz targets. A failed one is a finding: it says on one line of stderr what
// failed, with the values that help to reproduce it, and aborts, which libFuzzer reports with
// the input. Quote text from the input with c_escape, so that the reason stays on its line.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Qor {

[[noreturn]] inline void vfuzz_fail(const char *format, std::va_list args)
{
    std::fputs("fuzz check failed: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::abort();
}

// Fails with the reason that format and the arguments after it (as printf's) give.
[[noreturn]] [[gnu::format(printf, 1, 2)]] inline void fuzz_fail(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vfuzz_fail(format, args);
}

// Fails as fuzz_fail unless ok; the arguments are worked out either way, so keep them cheap.
[[gnu::format(printf, 2, 3)]] inline void fuzz_check(bool ok, const char *format, ...)
{
    if (ok)
        return;
    std::va_list args;
    va_start(args, format);
    vfuzz_fail(format, args);
}

} // namespace Qor

#endif
