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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// Matches the byte code of a Regex: the search DFA finds where the match lies, then the group
// DFA its groups from its start. Patterns whose matches can only begin at the start need no
// search. Both DFAs are caches shared by the copies of a Regex: a search takes a set of them,
// with its working memory, from those that earlier searches left, or makes its own where
// searches at once took them all, and leaves it for later ones. A cache given up is dropped
// from every set, and the searches that would use it run the threads directly.
class RegexMatcher {
public:
    RegexMatcher(std::string code, std::uint32_t groups, std::vector<RegexProgram::Piece> pieces);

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

    // The sets of caches kept for later searches, the bytes their DFAs hold and the bytes of
    // their working memory; for tests.
    std::size_t caches_kept() const;
    std::size_t cache_memory() const;
    std::size_t working_memory() const;
    // Runs work while the kept sets are taken, as by searches on other threads; for tests.
    void while_busy(const std::function<void()> &work) const;

private:
    // Path searches that may give up before the DFA is tried; programs up to this size go to
    // the DFA first.
    static constexpr unsigned hard_search_limit = 4;
    static constexpr std::size_t small_program = 2048;
    // Working memory beyond 1 MiB, and more for long code (which needs more per byte of the
    // subject), left by a search of a long subject, is freed: the searches of long code gain
    // most from keeping it.
    static constexpr std::size_t kept_memory = std::size_t(1) << 20;
    static constexpr std::size_t kept_memory_per_code_byte = 512;

    // What a search works in, each engine's made at its first use.
    struct Workspace {
        std::optional<RegexPathSearch> paths;
        std::optional<RegexThreadMatcher> threads;
        std::vector<RegexGroupDfa::Change> changes;
        std::vector<std::pair<std::size_t, std::size_t>> spans;

        std::size_t memory() const;
        // Hands all of it back.
        void free();
    };
    // The DFAs of one search at a time, each made at its first use, and its working memory.
    struct Caches {
        std::optional<RegexSearchDfa> search;
        std::optional<RegexGroupDfa> groups;
        Workspace workspace;
    };
    // A kept set, or a new one; and back, kept while fewer than the machine has threads are.
    std::unique_ptr<Caches> take_caches() const;
    void keep_caches(std::unique_ptr<Caches> caches) const;

    RegMatch match(const std::string &subject, Caches &caches) const;
    // Where the match lies, by the search DFA; too_large where it was given up.
    RegexSearchDfa::Outcome locate(const std::string &subject, std::size_t &begin, std::size_t &end,
                                   Caches &caches) const;
    RegMatch groups(const std::string &subject, std::size_t begin, std::size_t end,
                    Caches &caches) const;
    // The groups by the group DFA; too_large where it was given up or outgrew its bound.
    RegexGroupDfa::Outcome run_group_dfa(const std::string &subject, std::size_t begin,
                                         std::size_t end, Caches &caches) const;
    // The groups by RegexPathSearch; false when it gave up.
    bool search(const std::string &subject, std::size_t begin, std::size_t end, RegMatch &match,
                Workspace &workspace) const;
    RegMatch run_threads(const std::string &subject, Workspace &workspace,
                         std::size_t begin = std::string::npos,
                         std::size_t end = std::string::npos) const;
    RegMatch replay(const std::string &subject, Workspace &workspace) const;

    RegexProgram program_;
    mutable std::atomic<bool> search_given_up_{false};
    mutable std::atomic<bool> groups_given_up_{false};
    mutable std::atomic<std::size_t> cache_limit_{std::size_t(-1)};
    mutable std::atomic<std::size_t> exploration_limit_{std::size_t(-1)};
    // Times the path search gave up; past a few, it is not tried any more.
    mutable std::atomic<unsigned> hard_searches_{0};
    mutable std::atomic<bool> paths_first_{false};
    mutable std::mutex kept_mutex_;
    mutable std::vector<std::unique_ptr<Caches>> kept_;
};

} // namespace Qor

#endif
