// A fuzz target for the test of fuzz-brief, which fails its check at the run that
// QOR_PROBE_FAIL_AT names (1: the first input), after QOR_PROBE_CHATTER lines of its own
// output, as a target that talks while it works.

#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned setting(const char *name)
{
    const char *value = std::getenv(name);
    return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *, std::size_t size)
{
    static const unsigned fail_at = setting("QOR_PROBE_FAIL_AT");
    static const unsigned chatter = setting("QOR_PROBE_CHATTER");
    static unsigned run = 0;
    if (++run != fail_at)
        return 0;
    for (unsigned line = 1; line <= chatter; ++line)
        std::fprintf(stderr, "chatter %u\n", line);
    Qor::fuzz_fail("run %u, of an input of %zu bytes", run, size);
}
