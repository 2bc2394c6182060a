#include "strings/regexmatcher.h"

#include <utility>

#include <algorithm>

namespace Qor {

namespace {

constexpr std::size_t npos = std::string::npos;

// The slot a thread looks in first: threads take turns over the slots, so that searches at once
// seldom share one.
std::size_t home_slot()
{
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t home = next.fetch_add(1, std::memory_order_relaxed);
    return home;
}

// Hands back the memory of v; assigning {} would only empty it.
template <typename T>
void release(std::vector<T> &v)
{
    std::vector<T>().swap(v);
}

} // namespace

RegexMatcher::RegexMatcher(std::string code, std::uint32_t groups,
                           std::vector<RegexProgram::Piece> pieces)
    : program_(std::move(code), groups, std::move(pieces))
    , search_dfa_(program_)
    , group_dfa_(program_)
{}

RegexMatcher::~RegexMatcher()
{
    for (Kept &kept : kept_)
        lend(kept);
}

bool RegexMatcher::given_up() const
{
    return search_dfa_.given_up() || group_dfa_.given_up();
}

void RegexMatcher::give_up() const
{
    search_dfa_.give_up();
    group_dfa_.give_up();
    let_go_of_replaced_caches();
}

void RegexMatcher::limit_exploration(std::size_t walks) const
{
    exploration_limit_ = walks;
    group_dfa_.limit_exploration(walks);
}

void RegexMatcher::limit_caches(std::size_t bytes) const
{
    search_dfa_.limit_memory(bytes);
    group_dfa_.limit_memory(bytes);
}

void RegexMatcher::while_keeping(std::function<void()> work) const
{
    keeping_ = [work = std::move(work)](KeepMoment moment) {
        if (moment == KeepMoment::about_to_keep)
            work();
    };
}

void RegexMatcher::choose_engines(Engines engines) const
{
    paths_first_ = engines == Engines::paths_first;
    hard_searches_ = engines == Engines::no_paths ? hard_search_limit : 0;
    group_dfa_.weigh_against_paths(engines != Engines::no_paths);
}

std::size_t RegexMatcher::workspaces_kept() const
{
    std::size_t workspaces = 0;
    for (const Kept &kept : kept_)
        workspaces += is_workspace(kept.workspace.load(std::memory_order_acquire));
    return workspaces;
}

std::size_t RegexMatcher::working_memory() const
{
    std::size_t bytes = 0;
    for_each_kept([&bytes](const Workspace &workspace) { bytes += workspace.memory(); });
    return bytes;
}

std::size_t RegexMatcher::cache_memory() const
{
    return search_dfa_.memory() + group_dfa_.memory() + replaced_cache_memory();
}

std::size_t RegexMatcher::replaced_cache_memory() const
{
    std::size_t bytes = 0;
    for_each_kept([&](const Workspace &workspace) {
        bytes += search_dfa_.memory(workspace.search) + group_dfa_.memory(workspace.groups);
    });
    return bytes;
}

void RegexMatcher::for_each_kept(const std::function<void(const Workspace &)> &look) const
{
    for (Kept &kept : kept_)
        if (std::unique_ptr<Workspace> workspace = lend(kept)) {
            look(*workspace);
            give_back(kept, std::move(workspace), kept.bytes.load(std::memory_order_relaxed));
        }
}

void RegexMatcher::while_busy(const std::function<void()> &work) const
{
    std::vector<std::unique_ptr<Workspace>> taken;
    while (workspaces_kept() > 0)
        taken.push_back(take_workspace());
    work();
    for (std::unique_ptr<Workspace> &workspace : taken)
        keep_workspace(std::move(workspace));
}

std::size_t RegexMatcher::Workspace::memory() const
{
    return search.memory() + groups.memory() +
           (paths ? sizeof(RegexPathSearch) + paths->memory() : 0) +
           (threads ? sizeof(RegexThreadMatcher) + threads->memory() : 0) +
           changes.capacity() * sizeof(RegexGroupDfa::Change) + spans.capacity() * sizeof(spans[0]);
}

void RegexMatcher::Workspace::free()
{
    release(search.starts);
    release(groups.path);
    paths.reset();
    threads.reset();
    release(changes);
    release(spans);
}

bool RegexMatcher::is_workspace(const Workspace *workspace)
{
    return workspace && workspace != claimed() && workspace != lent();
}

// The slots are read and written in the order of generations() (see there).
std::unique_ptr<RegexMatcher::Workspace> RegexMatcher::lend(Kept &kept)
{
    Workspace *workspace = kept.workspace.load();
    while (is_workspace(workspace))
        if (kept.workspace.compare_exchange_weak(workspace, lent()))
            return std::unique_ptr<Workspace>(workspace);
    return nullptr;
}

void RegexMatcher::vacate(Kept &kept)
{
    kept.workspace.store(nullptr);
}

void RegexMatcher::give_back(Kept &kept, std::unique_ptr<Workspace> workspace, std::size_t bytes)
{
    kept.bytes.store(bytes, std::memory_order_relaxed);
    kept.workspace.store(workspace.release());
}

// The slot is claimed first, so that its count is of the workspace that it then holds.
bool RegexMatcher::place(Kept &kept, std::unique_ptr<Workspace> &workspace, std::size_t bytes)
{
    Workspace *empty = nullptr;
    if (kept.workspace.load(std::memory_order_relaxed) ||
        !kept.workspace.compare_exchange_strong(empty, claimed(), std::memory_order_relaxed))
        return false;
    give_back(kept, std::move(workspace), bytes);
    return true;
}

template <typename Look>
bool RegexMatcher::for_each_slot(Look &&look) const
{
    const std::size_t home = home_slot();
    for (std::size_t i = 0; i < kept_workspaces; ++i)
        if (look(kept_[(home + i) % kept_workspaces]))
            return true;
    return false;
}

std::uint64_t RegexMatcher::generations() const
{
    return search_dfa_.cache().number(std::memory_order_seq_cst) +
           group_dfa_.cache().number(std::memory_order_seq_cst);
}

std::unique_ptr<RegexMatcher::Workspace> RegexMatcher::take_workspace() const
{
    // Read before the lend: a fitting that ends after it stamps kept workspaces that it could
    // not fit, this one among them.
    const std::uint64_t fitted = fitted_.load(std::memory_order_relaxed);
    std::unique_ptr<Workspace> workspace;
    Kept *slot = nullptr;
    if (!for_each_slot([&](Kept &kept) {
            slot = &kept;
            return bool(workspace = lend(kept));
        }))
        return std::make_unique<Workspace>();
    workspace->slot = slot;
    tell_keep_moment(KeepMoment::taken);
    const std::uint64_t now = generations();
    workspace->fitted = fitted == now ? now : 0;
    return workspace;
}

void RegexMatcher::keep_workspace(std::unique_ptr<Workspace> workspace) const
{
    const std::uint64_t at = generations();
    let_go_of_replaced_caches(*workspace);
    if (workspace->memory() > kept_memory + program_.size() * kept_memory_per_code_byte)
        workspace->free();
    const std::size_t bytes = sizeof(Workspace) + workspace->memory();
    tell_keep_moment(KeepMoment::about_to_keep);
    if (Kept *own = std::exchange(workspace->slot, nullptr)) {
        // Neither the caches nor the workspace shrank or grew since it was lent: the kept
        // memory is as it was, or less.
        if (workspace->fitted == at && bytes <= own->bytes.load(std::memory_order_relaxed)) {
            tell_keep_moment(KeepMoment::giving_back);
            give_back(*own, std::move(workspace), bytes);
            // A cache replaced since the workspace was looked at is let go of here, where a
            // search that fitted the kept ones to it meanwhile could not see it: the budget may
            // have shrunk with it.
            if (generations() != at)
                fit_kept_to_caches();
            return;
        }
        vacate(*own);
    }
    keep_anew(std::move(workspace), bytes, at);
}

// Dropped where there is no room, with what its searches did: told, it would make a shared
// write of every search that finds no room.
void RegexMatcher::keep_anew(std::unique_ptr<Workspace> workspace, std::size_t bytes,
                             std::uint64_t generations) const
{
    // Searches that made their own as many threads search at once mostly find every slot
    // taken: they drop theirs without waiting for a thread that holds weighing_.
    if (!has_empty_slot())
        return;
    bool placed = false;
    {
        const std::unique_lock<std::mutex> lock = weigh();
        if (kept_bytes() + bytes <= kept_budget()) {
            tell_keep_moment(KeepMoment::placing);
            placed = for_each_slot([&](Kept &kept) { return place(kept, workspace, bytes); });
        }
    }
    if (placed && this->generations() != generations)
        fit_kept_to_caches();
}

bool RegexMatcher::has_empty_slot() const
{
    return std::any_of(kept_.begin(), kept_.end(), [](const Kept &kept) {
        return !kept.workspace.load(std::memory_order_relaxed);
    });
}

std::unique_lock<std::mutex> RegexMatcher::weigh() const
{
    std::unique_lock<std::mutex> lock(weighing_, std::try_to_lock);
    if (!lock.owns_lock()) {
        tell_keep_moment(KeepMoment::waiting_to_weigh);
        lock.lock();
    }
    return lock;
}

std::size_t RegexMatcher::kept_bytes() const
{
    std::size_t held = 0;
    for (const Kept &kept : kept_) {
        // The bytes that a slot counts are stored before its workspace.
        const Workspace *workspace = kept.workspace.load();
        if (is_workspace(workspace) || workspace == lent())
            held += kept.bytes.load(std::memory_order_relaxed);
    }
    return held;
}

std::size_t RegexMatcher::kept_budget() const
{
    return std::max(kept_memory, search_dfa_.cache().counted() + group_dfa_.cache().counted());
}

void RegexMatcher::settle(Workspace &workspace) const
{
    group_dfa_.settle(workspace.groups);
}

void RegexMatcher::let_go_of_replaced_caches(Workspace &workspace) const
{
    std::array<std::shared_ptr<const void>, 2> replaced;
    let_go_of_replaced_caches(workspace, replaced);
}

void RegexMatcher::let_go_of_replaced_caches(
    Workspace &workspace, std::array<std::shared_ptr<const void>, 2> &replaced) const
{
    if (search_dfa_.cache().stale(workspace.search.cache))
        replaced[0] = std::exchange(workspace.search.cache, {}).generation;
    if (group_dfa_.cache().stale(workspace.groups.cache)) {
        // What its runs did in the generation replaced tells nothing of the next.
        group_dfa_.settle(workspace.groups);
        replaced[1] = std::exchange(workspace.groups.cache, {}).generation;
    }
}

// Workspaces lent to searches now go back through keep_anew, or are weighed again where their
// searches read the generations before they changed (see keep_workspace).
void RegexMatcher::fit_kept_to_caches() const
{
    // Freed once weighing_ is let go, which searches that keep theirs wait for: the last hold
    // of a replaced generation frees all its states.
    std::array<std::array<std::shared_ptr<const void>, 2>, kept_workspaces> replaced;
    std::array<std::unique_ptr<Workspace>, kept_workspaces> dropped;
    const std::unique_lock<std::mutex> lock = weigh();
    const std::size_t budget = kept_budget();
    std::size_t held = 0;
    for (std::size_t i = 0; i < kept_workspaces; ++i) {
        Kept &kept = kept_[i];
        std::unique_ptr<Workspace> workspace = lend(kept);
        if (!workspace)
            continue;
        tell_keep_moment(KeepMoment::fitting);
        let_go_of_replaced_caches(*workspace, replaced[i]);
        const std::size_t bytes = sizeof(Workspace) + workspace->memory();
        if (held + bytes <= budget) {
            give_back(kept, std::move(workspace), bytes);
            held += bytes;
        } else {
            vacate(kept);
            settle(*workspace);
            dropped[i] = std::move(workspace);
        }
    }
}

void RegexMatcher::let_go_of_replaced_caches() const
{
    const std::uint64_t now = generations();
    if (fitted_.load(std::memory_order_relaxed) == now)
        return;
    fit_kept_to_caches();
    // Only now: a workspace lent before it was fitted goes back through keep_anew.
    fitted_.store(now, std::memory_order_relaxed);
}

RegMatch RegexMatcher::run_threads(const std::string &subject, Workspace &workspace,
                                   std::size_t begin, std::size_t end) const
{
    if (!workspace.threads)
        workspace.threads = std::make_unique<RegexThreadMatcher>(program_);
    return workspace.threads->run(subject, exploration_limit_, begin, end);
}

RegMatch RegexMatcher::match(const std::string &subject) const
{
    if (subject.empty())
        return {};
    std::unique_ptr<Workspace> workspace = take_workspace();
    RegMatch found;
    try {
        found = match(subject, *workspace);
    } catch (...) {
        // A workspace that a failed search leaves is not kept; its slot is. A cache that it
        // replaced is let go of as after any search.
        if (workspace->slot)
            vacate(*workspace->slot);
        let_go_of_replaced_caches();
        throw;
    }
    let_go_of_replaced_caches();
    keep_workspace(std::move(workspace));
    return found;
}

RegMatch RegexMatcher::match(const std::string &subject, Workspace &workspace) const
{
    std::size_t begin = 0, end = npos;
    bool located = true;
    // Where every match begins at the start, the group DFA finds its end too.
    if (program_.groups() == 1 || !(program_.anchored() || program_.matches_empty_at_start())) {
        switch (search_dfa_.search(subject, begin, end, workspace.search)) {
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
    return located ? groups(subject, begin, end, workspace) : run_threads(subject, workspace);
}

// The group DFA is fast once built, and builds quickly for small programs; for large ones a
// path search, whose cost grows with the subject and the code alone, comes first. Each falls
// back on the other, and the thread matcher on both.
RegMatch RegexMatcher::groups(const std::string &subject, std::size_t begin, std::size_t end,
                              Workspace &workspace) const
{
    RegMatch match;
    const bool large = program_.size() > small_program || paths_first_;
    if (large && search(subject, begin, end, match, workspace))
        return match;
    switch (run_group_dfa(subject, begin, end, workspace)) {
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
                                                   std::size_t end, Workspace &workspace) const
{
    workspace.changes.clear();
    // Most winning paths begin and end each group once: room for that at once.
    workspace.changes.reserve(2 * program_.groups());
    std::size_t found_end = npos;
    return group_dfa_.run(subject, begin, end, found_end, workspace.changes, workspace.groups);
}

bool RegexMatcher::search(const std::string &subject, std::size_t begin, std::size_t end,
                          RegMatch &match, Workspace &workspace) const
{
    if (hard_searches_ >= hard_search_limit)
        return false;
    const std::size_t span = (end == npos ? subject.size() : end) - begin;
    if (!workspace.paths)
        workspace.paths = std::make_unique<RegexPathSearch>(program_);
    const RegexPathSearch::Outcome outcome =
        workspace.paths->run(subject, begin, end, 32 * (span + program_.size()) + 1024, match);
    // What the path search costs is what the group DFA saves.
    group_dfa_.tell_path_search(workspace.groups, span, workspace.paths->work());
    switch (outcome) {
    case RegexPathSearch::Outcome::none:
        match = {};
        return true;
    case RegexPathSearch::Outcome::found:
        return true;
    case RegexPathSearch::Outcome::too_hard:
        break;
    }
    if (++hard_searches_ == hard_search_limit)
        group_dfa_.weigh_against_paths(false);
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
