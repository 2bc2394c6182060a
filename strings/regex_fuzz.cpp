// Patterns from outside, compiled and matched against a subject. A bad pattern is a bad_regex;
// a match must lie within the subject and its groups be what they say.

#include "strings/bad_regex.h"
#include "strings/regex.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string pattern = input.ConsumeRandomLengthString(128);
    std::string subject = input.ConsumeRemainingBytesAsString();
    try {
        Qor::Regex regex(pattern);
        regex.disassemble();
        Qor::RegMatch match = regex.match(subject);
        const std::string shown = Qor::c_escape(pattern);
        if (!match.empty())
            Qor::fuzz_check(match.group(0).match, "\"%s\": the whole match did not take part",
                            shown.c_str());
        for (unsigned i = 0; i < match.size(); ++i) {
            const Qor::RegMatch::Group &group = match.group(i);
            if (!group.match)
                continue;
            Qor::fuzz_check(group.begin <= group.end && group.end <= subject.size(),
                            "\"%s\": group %u at %zu-%zu of a subject of %zu bytes", shown.c_str(),
                            i, group.begin, group.end, subject.size());
            Qor::fuzz_check(group.length == group.end - group.begin,
                            "\"%s\": group %u at %zu-%zu has the length %zu", shown.c_str(), i,
                            group.begin, group.end, group.length);
            Qor::fuzz_check(group.str == subject.substr(group.begin, group.length),
                            "\"%s\": group %u at %zu-%zu holds other text", shown.c_str(), i,
                            group.begin, group.end);
        }
    } catch (const Qor::bad_regex &) {
    }
    return 0;
}
