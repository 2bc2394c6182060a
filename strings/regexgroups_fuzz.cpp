// Random patterns over the bytes "a" and "b", made from the input, whose groups every engine of
// a Regex must find as the reference matcher does. A difference is a finding; patterns with
// more paths than the reference will try are skipped.

#include "strings/regex.h"
#include "strings/testing/regexpatternmaker.h"
#include "strings/testing/regexprobe.h"
#include "strings/testing/regexreference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using Engine = Qor::RegexProbe::Engine;
using Qor::Testing::RegexReference;

// States of the reference's threads tried before a pattern is skipped: the reference is
// exponential, and beyond this an instrumented build may take seconds on one input.
constexpr std::size_t reference_limit = 5000;

std::string describe(const std::optional<RegexReference::Groups> &groups)
{
    if (!groups)
        return "no match";
    std::string text;
    for (const RegexReference::Group &g : *groups)
        text += g.match ? std::to_string(g.begin) + '-' + std::to_string(g.end) + ' ' : "- ";
    return text;
}

std::string describe(const Qor::RegMatch &match)
{
    if (match.empty())
        return "no match";
    std::string text;
    for (const Qor::RegMatch::Group &g : match)
        text += g.match ? std::to_string(g.begin) + '-' + std::to_string(g.end) + ' ' : "- ";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Qor::Testing::RegexPatternMaker maker(
        [&input](std::size_t n) { return input.ConsumeIntegralInRange<std::size_t>(0, n - 1); });
    const std::string pattern = maker.make();
    const std::string subject = maker.subject(12);

    std::optional<RegexReference::Groups> groups;
    if (!RegexReference(pattern).match(subject, reference_limit, groups))
        return 0;
    const std::string expected = describe(groups);
    for (Engine engine : {Engine::automatic, Engine::paths, Engine::group_dfa, Engine::deciding_dfa,
                          Engine::threads, Engine::small_caches}) {
        const std::string got = describe(Qor::RegexProbe::with(pattern, engine).match(subject));
        if (got != expected) {
            std::fprintf(stderr, "'%s' on '%s' with engine %d: %s, not %s\n", pattern.c_str(),
                         subject.c_str(), int(engine), got.c_str(), expected.c_str());
            std::abort();
        }
    }
    return 0;
}
