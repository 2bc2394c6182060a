#include "strings/regexmatcher.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace Qor {

namespace {

constexpr std::size_t npos = std::string::npos;

// The DFA of a set of caches, made at its first use and bounded; null, and dropped, once the
// cache was given up.
template <typename Dfa>
Dfa *usable(std::optional<Dfa> &dfa, bool given_up, const RegexProgram &program, std::size_t bytes)
{
    if (given_up) {
        dfa.reset();
        return nullptr;
    }
    if (!dfa)
        dfa.emplace(program);
    dfa->limit_memory(bytes);
    return &*dfa;
}

// Drops a DFA that gave up its cache, and tells the searches with other sets.
template <typename Dfa>
void drop_if_given_up(std::optional<Dfa> &dfa, std::atomic<bool> &given_up)
{
    if (dfa->given_up()) {
        given_up = true;
        dfa.reset();
    }
}

} // namespace

RegexMatcher::RegexMatcher(std::string code, std::uint32_t groups,
                           std::vector<RegexProgram::Piece> pieces)
    : program_(std::move(code), groups, std::move(pieces))
{
    // Room for every set that may be kept, so that putting one back allocates nothing: a
    // search that has finished cannot fail then.
    kept_.reserve(std::max(2u, std::thread::hardware_concurrency()));
}

bool RegexMatcher::given_up() const
{
    return search_given_up_ || groups_given_up_;
}

void RegexMatcher::give_up() const
{
    search_given_up_ = true;
    groups_given_up_ = true;
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    for (const std::unique_ptr<Caches> &caches : kept_) {
        caches->search.reset();
        caches->groups.reset();
    }
}

void RegexMatcher::limit_exploration(std::size_t walks) const
{
    exploration_limit_ = walks;
}

void RegexMatcher::limit_caches(std::size_t bytes) const
{
    cache_limit_ = bytes;
}

void RegexMatcher::choose_engines(Engines engines) const
{
    paths_first_ = engines == Engines::paths_first;
    hard_searches_ = engines == Engines::no_paths ? hard_search_limit : 0;
}

std::size_t RegexMatcher::caches_kept() const
{
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    return kept_.size();
}

std::size_t RegexMatcher::cache_memory() const
{
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    std::size_t bytes = 0;
    for (const std::unique_ptr<Caches> &caches : kept_)
        bytes += (caches->search ? caches->search->memory() : 0) +
                 (caches->groups ? caches->groups->memory() : 0);
    return bytes;
}

std::size_t RegexMatcher::working_memory() const
{
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    std::size_t bytes = 0;
    for (const std::unique_ptr<Caches> &caches : kept_)
        bytes += caches->workspace.memory();
    return bytes;
}

void RegexMatcher::while_busy(const std::function<void()> &work) const
{
    std::vector<std::unique_ptr<Caches>> taken;
    {
        const std::lock_guard<std::mutex> lock(kept_mutex_);
        for (std::unique_ptr<Caches> &caches : kept_)
            taken.push_back(std::move(caches));
        kept_.clear();
    }
    work();
    for (std::unique_ptr<Caches> &caches : taken)
        keep_caches(std::move(caches));
}

std::size_t RegexMatcher::Workspace::memory() const
{
    return (paths ? paths->memory() : 0) + (threads ? threads->memory() : 0) +
           changes.capacity() * sizeof(RegexGroupDfa::Change) +
           spans.capacity() * sizeof(spans[0]);
}

void RegexMatcher::Workspace::free()
{
    paths.reset();
    threads.reset();
    changes = {};
    spans = {};
}

std::unique_ptr<RegexMatcher::Caches> RegexMatcher::take_caches() const
{
    {
        const std::lock_guard<std::mutex> lock(kept_mutex_);
        if (!kept_.empty()) {
            std::unique_ptr<Caches> caches = std::move(kept_.back());
            kept_.pop_back();
            return caches;
        }
    }
    return std::make_unique<Caches>();
}

// More sets than threads at once would only hold memory.
void RegexMatcher::keep_caches(std::unique_ptr<Caches> caches) const
{
    if (caches->workspace.memory() > kept_memory + program_.size() * kept_memory_per_code_byte)
        caches->workspace.free();
    const std::lock_guard<std::mutex> lock(kept_mutex_);
    if (kept_.size() < kept_.capacity())
        kept_.push_back(std::move(caches));
}

RegMatch RegexMatcher::run_threads(const std::string &subject, Workspace &workspace,
                                   std::size_t begin, std::size_t end) const
{
    if (!workspace.threads)
        workspace.threads.emplace(program_);
    return workspace.threads->run(subject, exploration_limit_, begin, end);
}

RegexSearchDfa::Outcome RegexMatcher::locate(const std::string &subject, std::size_t &begin,
                                             std::size_t &end, Caches &caches) const
{
    RegexSearchDfa *dfa = usable(caches.search, search_given_up_, program_, cache_limit_);
    if (!dfa)
        return RegexSearchDfa::Outcome::too_large;
    const RegexSearchDfa::Outcome outcome = dfa->search(subject, begin, end);
    drop_if_given_up(caches.search, search_given_up_);
    return outcome;
}

RegMatch RegexMatcher::match(const std::string &subject) const
{
    if (subject.empty())
        return {};
    std::unique_ptr<Caches> caches = take_caches();
    RegMatch found = match(subject, *caches);
    keep_caches(std::move(caches));
    return found;
}

RegMatch RegexMatcher::match(const std::string &subject, Caches &caches) const
{
    std::size_t begin = 0, end = npos;
    bool located = true;
    // Where every match begins at the start, the group DFA finds its end too.
    if (program_.groups() == 1 || !(program_.anchored() || program_.matches_empty_at_start())) {
        switch (locate(subject, begin, end, caches)) {
        case RegexSearchDfa::Outcome::none:
            return {};
        case RegexSearchDfa::Outcome::too_large:
            located = false;
            break;
        case RegexSearchDfa::Outcome::found:
            if (program_.groups() == 1) {
                RegMatch::Group whole{true, begin, end, end - begin,
                                      subject.substr(begin, end - begin)};
                return RegMatch({std::move(whole)});
            }
            break;
        }
    }
    return located ? groups(subject, begin, end, caches) : run_threads(subject, caches.workspace);
}

// The group DFA is fast once built, and builds quickly for small programs; for large ones a
// path search, whose cost grows with the subject and the code alone, comes first. Each falls
// back on the other, and the thread matcher on both.
RegMatch RegexMatcher::groups(const std::string &subject, std::size_t begin, std::size_t end,
                              Caches &caches) const
{
    RegMatch match;
    Workspace &workspace = caches.workspace;
    const bool large = program_.size() > small_program || paths_first_;
    if (large && search(subject, begin, end, match, workspace))
        return match;
    switch (run_group_dfa(subject, begin, end, caches)) {
    case RegexGroupDfa::Outcome::none:
        return {};
    case RegexGroupDfa::Outcome::found:
        return replay(subject, workspace);
    case RegexGroupDfa::Outcome::too_large:
        break;
    }
    if (!large && search(subject, begin, end, match, workspace))
        return match;
    return run_threads(subject, workspace, begin, end);
}

RegexGroupDfa::Outcome RegexMatcher::run_group_dfa(const std::string &subject, std::size_t begin,
                                                   std::size_t end, Caches &caches) const
{
    RegexGroupDfa *dfa = usable(caches.groups, groups_given_up_, program_, cache_limit_);
    if (!dfa)
        return RegexGroupDfa::Outcome::too_large;
    dfa->limit_exploration(exploration_limit_);
    caches.workspace.changes.clear();
    std::size_t found_end = npos;
    const RegexGroupDfa::Outcome outcome =
        dfa->run(subject, begin, end, found_end, caches.workspace.changes);
    drop_if_given_up(caches.groups, groups_given_up_);
    return outcome;
}

bool RegexMatcher::search(const std::string &subject, std::size_t begin, std::size_t end,
                          RegMatch &match, Workspace &workspace) const
{
    if (hard_searches_ >= hard_search_limit)
        return false;
    const std::size_t span = (end == npos ? subject.size() : end) - begin;
    if (!workspace.paths)
        workspace.paths.emplace(program_);
    switch (workspace.paths->run(subject, begin, end, 32 * (span + program_.size()) + 1024,
                                 match)) {
    case RegexPathSearch::Outcome::none:
        match = {};
        return true;
    case RegexPathSearch::Outcome::found:
        return true;
    case RegexPathSearch::Outcome::too_hard:
        break;
    }
    ++hard_searches_;
    return false;
}

// Applies the changes of the winning path: a group takes its first complete iteration.
RegMatch RegexMatcher::replay(const std::string &subject, Workspace &workspace) const
{
    auto &spans = workspace.spans;
    spans.assign(program_.groups(), {npos, npos});
    for (const RegexGroupDfa::Change &change : workspace.changes) {
        auto &[begin, end] = spans[change.change / 2];
        if (end != npos)
            continue;
        if (change.change & 1)
            end = change.pos;
        else
            begin = change.pos;
    }
    return RegexProgram::match_of(subject, program_.groups(),
                                  [&spans](std::uint32_t g) { return spans[g]; });
}

} // namespace Qor
