#ifndef QOR_STRINGS_REGEXMATCHER_H_
#define QOR_STRINGS_REGEXMATCHER_H_

#include "strings/regexgroupdfa.h"
#include "strings/regexprogram.h"
#include "strings/regexsearchdfa.h"
#include "strings/regmatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {

// Matches the byte code of a Regex: the search DFA finds where the match lies, then the group
// DFA its groups from its start. Patterns whose matches can only begin at the start need no
// search. Both DFAs are caches shared by the copies of a Regex and locked while in use; a thread
// that finds one busy, or a cache that once outgrew its bound, runs the threads directly.
class RegexMatcher {
public:
    RegexMatcher(std::string code, std::uint32_t groups, std::vector<RegexProgram::Piece> pieces);

    const RegexProgram &program() const { return program_; }

    // The groups of the leftmost-longest match, or an empty RegMatch when there is none.
    RegMatch match(const std::string &subject) const;

    // Whether a cache outgrew its bound, and dropping both as if they had.
    bool given_up() const;
    void give_up() const;
    // See RegexClosure::limit_exploration.
    void limit_exploration(std::size_t walks) const;
    // Which engine looks for groups first; for tests.
    enum class Engines { automatic, paths_first, no_paths };
    void choose_engines(Engines engines) const;

private:
    // Path searches that may give up before the DFA is tried; programs up to this size go to
    // the DFA first.
    static constexpr unsigned hard_search_limit = 4;
    static constexpr std::size_t small_program = 2048;

    RegMatch groups(const std::string &subject, std::size_t begin, std::size_t end) const;
    // The groups by RegexPathSearch; false when it gave up.
    bool search(const std::string &subject, std::size_t begin, std::size_t end,
                RegMatch &match) const;
    RegMatch run_threads(const std::string &subject, std::size_t begin = std::string::npos,
                         std::size_t end = std::string::npos) const;
    RegMatch replay(const std::string &subject,
                    const std::vector<RegexGroupDfa::Change> &changes) const;

    RegexProgram program_;
    mutable RegexSearchDfa search_;
    mutable RegexGroupDfa groups_;
    mutable std::atomic<std::size_t> exploration_limit_{std::size_t(-1)};
    // Times the path search gave up; past a few, it is not tried any more.
    mutable std::atomic<unsigned> hard_searches_{0};
    mutable std::atomic<bool> paths_first_{false};
};

} // namespace Qor

#endif
