#ifndef QOR_STRINGS_TESTING_RE2LONGEST_H_
#define QOR_STRINGS_TESTING_RE2LONGEST_H_

#include <cstddef>
#include <cstdint>
#include <re2/re2.h>
#include <string>
#include <vector>

namespace Qor::Testing {

// RE2 asked for the match that Qor::Regex finds, the leftmost-longest over bytes, with room for
// the states of long subjects; for benchmarks and comparisons where RE2 is installed.
class Re2Longest {
public:
    static RE2::Options options()
    {
        RE2::Options options(RE2::Latin1);
        options.set_longest_match(true);
        options.set_max_mem(std::int64_t(1) << 30);
        return options;
    }

    // Every group's text copied, as a Qor match result holds it; empty where there is no match.
    static std::vector<std::string> groups(const RE2 &re, const std::string &subject)
    {
        std::vector<re2::StringPiece> groups(1 + std::size_t(re.NumberOfCapturingGroups()));
        std::vector<std::string> texts;
        if (re.Match(subject, 0, subject.size(), RE2::UNANCHORED, groups.data(),
                     int(groups.size())))
            for (const re2::StringPiece &group : groups)
                texts.emplace_back(group.data(), group.size());
        return texts;
    }
};

} // namespace Qor::Testing

#endif
