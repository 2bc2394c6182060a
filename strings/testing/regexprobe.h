#ifndef QOR_STRINGS_TESTING_REGEXPROBE_H_
#define QOR_STRINGS_TESTING_REGEXPROBE_H_

#include "strings/regex.h"
#include "strings/regexmatcher.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Qor {

// Lets tests reach into a Regex: whether its caches gave up, and which engine finds groups.
class RegexProbe {
public:
    static bool cache_given_up(const Regex &re) { return re.cache_given_up(); }
    // Gives the caches of re up for good, as its searches may give them up for a while; or
    // replaces its groups' cache by an empty one, as a search that fills it does.
    static void give_up_caches(const Regex &re) { re.give_up_cache(); }
    static void empty_groups_cache(const Regex &re) { re.matcher().empty_groups_cache(); }
    // Bounds the caches of re, and its copies', to fewer bytes.
    static void limit_caches(const Regex &re, std::size_t bytes) { re.limit_caches(bytes); }

    // The bytes the caches of re hold, generations that searches no longer use included, and
    // those alone; the working memories kept for later searches, and their bytes.
    static std::size_t cache_memory(const Regex &re) { return re.matcher().cache_memory(); }
    static std::size_t replaced_cache_memory(const Regex &re)
    {
        return re.matcher().replaced_cache_memory();
    }
    static std::size_t workspaces_kept(const Regex &re) { return re.matcher().workspaces_kept(); }
    static std::size_t working_memory(const Regex &re) { return re.matcher().working_memory(); }
    // The code of re as its engines run it.
    static const RegexProgram &program(const Regex &re) { return re.matcher().program(); }
    // What the searches of re decided about the caches of its DFAs for longer than a search.
    static const RegexCachePolicy &search_policy(const Regex &re)
    {
        return re.matcher().search_policy();
    }
    static const RegexCachePolicy &groups_policy(const Regex &re)
    {
        return re.matcher().groups_policy();
    }
    // Runs work once in the next search of re by its group DFA, when it has counted what the
    // cache holds, as searches on other threads may build meanwhile.
    static void while_running_groups(const Regex &re, std::function<void()> work)
    {
        re.matcher().while_running_groups(std::move(work));
    }
    // Runs work where a search of re is about to keep its working memory, having looked at
    // the generations of the caches it holds.
    static void while_keeping(const Regex &re, std::function<void()> work)
    {
        re.matcher().while_keeping(std::move(work));
    }
    // Runs at(moment) at each moment of keeping a working memory, in every search of re.
    static void at_keep_moments(const Regex &re, std::function<void(RegexMatcher::KeepMoment)> at)
    {
        re.matcher().at_keep_moments(std::move(at));
    }
    // The bytes that the group DFA's searches told it they scanned.
    static std::size_t groups_bytes_told(const Regex &re)
    {
        return re.matcher().groups_bytes_told();
    }
    // The number of times the caches of re were made, replaced or given up.
    static std::uint64_t cache_changes(const Regex &re) { return re.matcher().cache_changes(); }
    // Runs work while every kept working memory is taken, as by searches on other threads.
    static void while_workspaces_busy(const Regex &re, const std::function<void()> &work)
    {
        re.matcher().while_busy(work);
    }

    // The ways a Regex can find groups: after the DFA that finds the match, a path search
    // (first for large programs), the group DFA (first for small ones), or, where neither
    // serves, threads run byte by byte.
    // small_caches: as automatic, with caches so small that they are emptied and given up.
    enum class Engine { automatic, paths, group_dfa, deciding_dfa, threads, small_caches };

    // A Regex that finds groups with the given engine only.
    static Regex with(const std::string &pattern, Engine engine)
    {
        Regex re(pattern);
        switch (engine) {
        case Engine::automatic:
            break;
        case Engine::paths:
            re.search_paths(1);
            break;
        case Engine::group_dfa:
            re.search_paths(-1);
            break;
        case Engine::deciding_dfa:
            // Every closure decides group by group, as where too many walks compete.
            re.search_paths(-1);
            re.limit_exploration(0);
            break;
        case Engine::threads:
            // As where the caches are busy or were given up.
            re.search_paths(-1);
            re.give_up_cache();
            break;
        case Engine::small_caches:
            re.limit_caches(4096);
            break;
        }
        return re;
    }
};

} // namespace Qor

#endif
