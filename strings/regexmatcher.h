#ifndef QOR_STRINGS_REGEXMATCHER_H_
#define QOR_STRINGS_REGEXMATCHER_H_

#include "strings/regexgroupdfa.h"
#include "strings/regexpathsearch.h"
#include "strings/regexprogram.h"
#include "strings/regexsearchdfa.h"
#include "strings/regexthreadmatcher.h"
#include "strings/regmatch.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// Matches the byte code of a Regex: the search DFA finds where the match lies, then the group
// DFA its groups from its start. Patterns whose matches can only begin at the start need no
// search. Each DFA is one cache shared by the copies of a Regex and by all their searches at
// once, so that a pattern has one budget for its caches however many threads search it, and
// every search finds the states that others built. A search works in memory of its own: it
// takes one that earlier searches left, or makes its own, and leaves it for later ones while
// it is small and those kept hold no more than the caches or 1 MiB, the larger, in whatever
// order searches at once return theirs; once a cache changes, those beyond its new budget are
// let go. Kept working memory holds the generations of the caches that its search read, so
// that the next search finds them without a lock, and lets go of them once they are replaced.
// A search that throws leaves what later searches share whole.
// While a cache is given up, the searches that would use it find the groups by paths, or run
// the threads directly.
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

    // The working memories kept for later searches and their bytes, and the bytes the caches
    // hold, generations that they hold and no search uses included, and those alone; for
    // tests. The kept working memories are taken while they are looked at, as a search takes
    // them.
    std::size_t workspaces_kept() const;
    std::size_t working_memory() const;
    std::size_t cache_memory() const;
    std::size_t replaced_cache_memory() const;
    std::uint64_t cache_changes() const { return generations(); }
    // Runs work while the kept working memories are taken, as by searches on other threads;
    // for tests.
    void while_busy(const std::function<void()> &work) const;
    // Runs work where a search has looked at the generations its working memory holds and is
    // about to keep it, as a search on another thread may change them then; for tests.
    void while_keeping(std::function<void()> work) const;
    // The moments of taking and keeping a working memory at which a test may hold a search, to
    // force an order of searches that return at once: having taken a kept one, before it looks
    // at the generations; about to keep it, having looked at the generations; about to give it
    // back to the slot it was lent from; waiting while another weighs the kept memory; about to
    // keep it anew, having found room for it; fitting the kept ones to the caches, having taken
    // one of them.
    enum class KeepMoment { taken, about_to_keep, giving_back, waiting_to_weigh, placing, fitting };
    // Runs at(moment) at each of those moments of every search; for tests.
    void at_keep_moments(std::function<void(KeepMoment)> at) const { keeping_ = std::move(at); }
    // Runs work once in the next run of the group DFA, once it has counted what the cache
    // holds; for tests.
    void while_running_groups(std::function<void()> work) const
    {
        group_dfa_.while_running(std::move(work));
    }
    std::size_t groups_bytes_told() const { return group_dfa_.bytes_told(); }
    void empty_groups_cache() const { group_dfa_.empty(); }
    // The lasting decisions of the DFAs; for tests.
    const RegexCachePolicy &search_policy() const { return search_dfa_.policy(); }
    const RegexCachePolicy &groups_policy() const { return group_dfa_.policy(); }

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
    // At most, and fewer where together they would hold more than the caches or 1 MiB, the
    // larger: more would let the memory a pattern keeps grow with the searches that ran at
    // once, and fewer would make many searches at once allocate theirs again each time. A
    // search of lines of a few kilobytes needs more than the few states of their patterns.
    static constexpr std::size_t kept_workspaces = 8;

    struct Kept;
    // What a search works in, each engine's made at its first use; and, while a search has it,
    // the slot it was kept in, and the generations of the caches then where the kept
    // workspaces were fitted to them (see fit_kept_to_caches), else 0.
    struct Workspace {
        RegexSearchDfa::Run search;
        RegexGroupDfa::Run groups;
        std::unique_ptr<RegexPathSearch> paths;
        std::unique_ptr<RegexThreadMatcher> threads;
        std::vector<RegexGroupDfa::Change> changes;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        Kept *slot = nullptr;
        std::uint64_t fitted = 0;

        std::size_t memory() const;
        // Hands all of it back.
        void free();
    };
    // A kept workspace, or a new one; and back, which allocates nothing, so that a search
    // that has made its result cannot fail. A workspace not kept is dropped with what its
    // searches did not tell the caches yet, less than a batch. Each thread looks first in a
    // slot of its own, so that searches at once seldom touch the same slots; a workspace goes
    // back to its slot, where neither it nor the caches have changed so that the kept memory
    // could outgrow them.
    std::unique_ptr<Workspace> take_workspace() const;
    void keep_workspace(std::unique_ptr<Workspace> workspace) const;
    // Keeps workspace in an empty slot where the kept memory, lent workspaces counted as they
    // were lent, stays within kept_budget() with it.
    void keep_anew(std::unique_ptr<Workspace> workspace, std::size_t bytes,
                   std::uint64_t generations) const;
    // The bytes that the kept workspaces may hold together, and those they hold, lent ones
    // counted with the bytes they held when they were lent.
    std::size_t kept_budget() const;
    std::size_t kept_bytes() const;
    // Whether a slot was empty as it was looked at.
    bool has_empty_slot() const;
    // weighing_, locked; a search held for it tells its test.
    std::unique_lock<std::mutex> weigh() const;
    void tell_keep_moment(KeepMoment moment) const
    {
        if (keeping_)
            keeping_(moment);
    }
    // The sum of the caches' generation numbers, which grows whenever either changes. Read, as
    // the slots are written and read, in the one order of all such operations: of a search that
    // gives a workspace back and then reads the generations, and one that changes a cache and
    // then fits the kept workspaces to it, one sees what the other did.
    std::uint64_t generations() const;
    void settle(Workspace &workspace) const;
    // Lets go of the generations of the caches that workspace holds and no search uses: into
    // replaced, which frees them where the caller lets go of it, as after a lock.
    void let_go_of_replaced_caches(Workspace &workspace) const;
    void let_go_of_replaced_caches(Workspace &workspace,
                                   std::array<std::shared_ptr<const void>, 2> &replaced) const;
    // The same for all kept workspaces, where a cache was replaced or given up since they were
    // last looked at, and lets go of those beyond kept_budget() now.
    void let_go_of_replaced_caches() const;
    void fit_kept_to_caches() const;
    // Runs look on each kept workspace while it is taken.
    void for_each_kept(const std::function<void(const Workspace &)> &look) const;

    RegMatch match(const std::string &subject, Workspace &workspace) const;
    RegMatch groups(const std::string &subject, std::size_t begin, std::size_t end,
                    Workspace &workspace) const;
    // The groups by the group DFA; too_large where it was given up or outgrew its bound.
    RegexGroupDfa::Outcome run_group_dfa(const std::string &subject, std::size_t begin,
                                         std::size_t end, Workspace &workspace) const;
    // The groups by RegexPathSearch; false when it gave up.
    bool search(const std::string &subject, std::size_t begin, std::size_t end, RegMatch &match,
                Workspace &workspace) const;
    RegMatch run_threads(const std::string &subject, Workspace &workspace,
                         std::size_t begin = std::string::npos,
                         std::size_t end = std::string::npos) const;
    RegMatch replay(const std::string &subject, Workspace &workspace) const;

    RegexProgram program_;
    mutable RegexSearchDfa search_dfa_;
    mutable RegexGroupDfa group_dfa_;
    mutable std::atomic<std::size_t> exploration_limit_{std::size_t(-1)};
    // Times the path search gave up; past a few, it is not tried any more.
    mutable std::atomic<unsigned> hard_searches_{0};
    mutable std::atomic<bool> paths_first_{false};
    // A kept workspace and its bytes when it was kept, which other searches read without
    // taking it; claimed() while one is being placed there, lent() while a search has it. A
    // line of its own, which the searches of one thread mostly keep to themselves. A lent
    // workspace comes back with no more bytes than it was lent with, else it is kept anew: so
    // only keeping anew, or a cache that changes, can take the kept memory over its budget.
    struct alignas(64) Kept {
        std::atomic<Workspace *> workspace{nullptr};
        std::atomic<std::size_t> bytes{0};
    };
    static Workspace *claimed() { return reinterpret_cast<Workspace *>(alignof(Workspace)); }
    static Workspace *lent() { return reinterpret_cast<Workspace *>(2 * alignof(Workspace)); }
    static bool is_workspace(const Workspace *workspace);
    // The workspace kept in a slot, lent, the slot kept for it; null where there is none.
    static std::unique_ptr<Workspace> lend(Kept &kept);
    // Empties the slot of a workspace that is not given back.
    static void vacate(Kept &kept);
    // Puts the workspace lent from a slot back there, with its bytes.
    static void give_back(Kept &kept, std::unique_ptr<Workspace> workspace, std::size_t bytes);
    // Keeps workspace in an empty slot, with its bytes; false, workspace left, where the slot
    // is not empty.
    static bool place(Kept &kept, std::unique_ptr<Workspace> &workspace, std::size_t bytes);
    // The slots in the order that a thread looks at them.
    template <typename Look>
    bool for_each_slot(Look &&look) const;
    mutable std::array<Kept, kept_workspaces> kept_;
    // generations() when the kept workspaces were last fitted to the caches.
    mutable std::atomic<std::uint64_t> fitted_{0};
    // Held to weigh the kept memory and keep a workspace anew, or fit the kept ones to the
    // caches: of two searches that find room for theirs, the later sees the earlier's.
    mutable std::mutex weighing_;
    mutable std::function<void(KeepMoment)> keeping_;
};

} // namespace Qor

#endif
