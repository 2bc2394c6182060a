#ifndef QOR_STRINGS_REGEXMATCHER_H_
#define QOR_STRINGS_REGEXMATCHER_H_

#include "strings/regexgroupdfa.h"
#include "strings/regexpathsearch.h"
#include "strings/regexprogram.h"
#include "strings/regexsearchdfa.h"
#include "strings/regexthreadmatcher.h"
#include "strings/regmatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// Matches the byte code of a Regex: the search DFA finds where the match lies, then the group
// DFA its groups from its start. Patterns whose matches can only begin at the start need no
// search. Both DFAs are caches shared by the copies of a Regex and locked while in use; a thread
// that finds one busy, or a cache that was given up, runs the threads directly. The working
// memory of a search is kept for the next one: searches at once on several threads make their
// own.
class RegexMatcher {
public:
    RegexMatcher(std::string code, std::uint32_t groups, std::vector<RegexProgram::Piece> pieces);
    ~RegexMatcher();

    RegexMatcher(const RegexMatcher &) = delete;
    RegexMatcher &operator=(const RegexMatcher &) = delete;

    const RegexProgram &program() const { return program_; }

    // The groups of the leftmost-longest match, or an empty RegMatch when there is none.
    RegMatch match(const std::string &subject) const;

    // Whether a cache outgrew its bound, and dropping both as if they had.
    bool given_up() const;
    void give_up() const;
    // See RegexClosure::limit_exploration.
    void limit_exploration(std::size_t walks) const;
    // Bounds both caches to fewer bytes; for tests.
    void limit_caches(std::size_t bytes) const;
    // Which engine looks for groups first; for tests.
    enum class Engines { automatic, paths_first, no_paths };
    void choose_engines(Engines engines) const;

private:
    // Path searches that may give up before the DFA is tried; programs up to this size go to
    // the DFA first.
    static constexpr unsigned hard_search_limit = 4;
    static constexpr std::size_t small_program = 2048;
    // Working memory beyond this, left by a search of a long subject, is not kept.
    static constexpr std::size_t kept_memory = std::size_t(16) << 20;

    // What a search works in, each engine's made at its first use.
    struct Workspace {
        std::optional<RegexPathSearch> paths;
        std::optional<RegexThreadMatcher> threads;
        std::vector<RegexGroupDfa::Change> changes;
        std::vector<std::pair<std::size_t, std::size_t>> spans;

        std::size_t memory() const;
    };
    // The workspace kept, or a new one; and back, kept unless another was kept meanwhile.
    std::unique_ptr<Workspace> take_workspace() const;
    void keep_workspace(std::unique_ptr<Workspace> workspace) const;

    // Where the match lies, by the search DFA; too_large where it is busy or given up.
    RegexSearchDfa::Outcome locate(const std::string &subject, std::size_t &begin,
                                   std::size_t &end) const;
    RegMatch groups(const std::string &subject, std::size_t begin, std::size_t end,
                    Workspace &workspace) const;
    // The groups by RegexPathSearch; false when it gave up.
    bool search(const std::string &subject, std::size_t begin, std::size_t end, RegMatch &match,
                Workspace &workspace) const;
    RegMatch run_threads(const std::string &subject, Workspace &workspace,
                         std::size_t begin = std::string::npos,
                         std::size_t end = std::string::npos) const;
    RegMatch replay(const std::string &subject, Workspace &workspace) const;

    RegexProgram program_;
    mutable RegexSearchDfa search_;
    mutable RegexGroupDfa groups_;
    mutable std::atomic<std::size_t> exploration_limit_{std::size_t(-1)};
    // Times the path search gave up; past a few, it is not tried any more.
    mutable std::atomic<unsigned> hard_searches_{0};
    mutable std::atomic<bool> paths_first_{false};
    mutable std::atomic<Workspace *> kept_{nullptr};
};

} // namespace Qor

#endif
