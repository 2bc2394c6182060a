// Patterns from outside, compiled and matched against a subject. A bad pattern is a bad_regex;
// a match must lie within the subject and its groups be what they say.

#include "strings/bad_regex.h"
#include "strings/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string pattern = input.ConsumeRandomLengthString(128);
    std::string subject = input.ConsumeRemainingBytesAsString();
    try {
        Qor::Regex regex(pattern);
        regex.disassemble();
        Qor::RegMatch match = regex.match(subject);
        if (!match.empty())
            check(match.group(0).match, "the whole match did not take part");
        for (const Qor::RegMatch::Group &group : match) {
            if (!group.match)
                continue;
            check(group.begin <= group.end && group.end <= subject.size(), "group out of range");
            check(group.length == group.end - group.begin, "group length");
            check(group.str == subject.substr(group.begin, group.length), "group text");
        }
    } catch (const Qor::bad_regex &) {
    }
    return 0;
}
