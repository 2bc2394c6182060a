#ifndef QOR_STRINGS_REGMATCH_H_
#define QOR_STRINGS_REGMATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// The outcome of Regex::match: one group per group of the regex, the whole match first, or no
// groups at all when the subject did not match.
class RegMatch {
public:
    struct Group {
        // Whether the group took part in the match; when not, the other fields carry nothing.
        bool match = false;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        std::uint64_t length = 0;
        std::string str;
    };

    using const_iterator = std::vector<Group>::const_iterator;

    RegMatch() = default;
    explicit RegMatch(std::vector<Group> groups)
        : groups_(std::move(groups))
    {}

    // True when the subject did not match.
    bool empty() const { return groups_.empty(); }
    std::size_t size() const { return groups_.size(); }

    // Throws std::out_of_range "RegMatch::group" for i not below size().
    const Group &group(unsigned i) const;

    const_iterator begin() const { return groups_.begin(); }
    const_iterator end() const { return groups_.end(); }

private:
    std::vector<Group> groups_;
};

} // namespace Qor

#endif
