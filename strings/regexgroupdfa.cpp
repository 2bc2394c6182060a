#include "strings/regexgroupdfa.h"

#include "strings/regex.h"

#include <bit>
#include <cmath>
#include <mutex>
#include <utility>

#include <algorithm>

namespace Qor {

namespace {

// The cache of a pattern may grow with its code: long repetitions make states of many threads.
std::size_t memory_bound(const RegexProgram &program)
{
    return (std::size_t(16) << 20) + program.size() * 2048;
}

template <typename T>
std::size_t bytes(const std::vector<T> &v)
{
    return v.capacity() * sizeof(T);
}

} // namespace

class RegexGroupDfa::Sources : public RegexClosure::Sources {
public:
    Sources(const std::vector<Thread> &threads, const RegexGroupSets &sets,
            const std::vector<Set> &matched)
        : threads_(threads)
        , sets_(sets)
        , matched_(matched)
    {}

    std::size_t size() const override { return threads_.size(); }
    std::uint32_t pc(std::size_t i) const override { return threads_[i].pc; }
    std::uint32_t difference(std::size_t i) const override { return threads_[i].difference; }
    bool matched(std::size_t i, std::uint32_t g) const override
    {
        return sets_.contains(matched_[threads_[i].matched], g);
    }

private:
    const std::vector<Thread> &threads_;
    const RegexGroupSets &sets_;
    const std::vector<Set> &matched_;
};

RegexGroupDfa::Cache::~Cache()
{
    for (State *state : states)
        state->~State();
}

RegexGroupDfa::RegexGroupDfa(const RegexProgram &program)
    : program_(program)
    , classes_(program.classes())
    , cache_(memory_bound(program))
    , closure_(program)
{}

void RegexGroupDfa::give_up()
{
    const std::lock_guard lock(cache_.building());
    awaiting_payment_.store(false, std::memory_order_relaxed);
    policy_.give_up_for_good();
    cache_.drop();
}

void RegexGroupDfa::empty()
{
    const std::lock_guard lock(cache_.building());
    cache_.replace(std::make_shared<Cache>(program_.groups()));
}

void RegexGroupDfa::limit_exploration(std::size_t walks)
{
    const std::lock_guard lock(cache_.building());
    closure_.limit_exploration(walks);
}

std::size_t RegexGroupDfa::memory()
{
    const std::lock_guard lock(cache_.building());
    const std::shared_ptr<Cache> &cache = cache_.building_current();
    return cache ? memory(*cache) : 0;
}

std::size_t RegexGroupDfa::memory(const Run &run)
{
    const std::lock_guard lock(cache_.building());
    const Cache *cache = run.cache.generation.get();
    return cache && !cache_.is_current(cache) ? memory(*cache) : 0;
}

std::size_t RegexGroupDfa::memory(const Cache &cache) const
{
    return cache.memory + cache.sets.memory() + closure_.memory();
}

double RegexGroupDfa::whole(const Cache &cache) const
{
    return double(memory(cache)) / double(std::max<std::size_t>(1, cache.memory));
}

void RegexGroupDfa::count(Cache &cache)
{
    const std::size_t bytes = memory(cache);
    cache.counted_beside_sets.store(cache.memory, std::memory_order_relaxed);
    cache.counted_states.store(cache.states.size(), std::memory_order_relaxed);
    cache.counted.store(bytes, std::memory_order_relaxed);
    if (cache_.is_current(&cache))
        cache_.count(bytes);
}

void RegexGroupDfa::give_up_for_a_while(std::size_t cost)
{
    awaiting_payment_.store(false, std::memory_order_relaxed);
    policy_.give_up(cost);
    cache_.drop();
}

void RegexGroupDfa::buy()
{
    const std::lock_guard lock(cache_.building());
    if (!awaiting_payment_.exchange(false, std::memory_order_relaxed))
        return;
    policy_.lapse();
    paid_once_.store(true, std::memory_order_relaxed);
    if (const std::shared_ptr<Cache> &cache = cache_.building_current())
        cache->bought = true;
}

void RegexGroupDfa::leave_alone_for_a_while()
{
    awaiting_payment_.store(false, std::memory_order_relaxed);
    policy_.give_up(judgement_cost);
}

// Until the bytes scanned pay for the states at the cost per byte measured so far, and no
// longer than at least_work_per_byte, however little subjects that fail at once measure; sooner
// where later path searches measure more.
void RegexGroupDfa::leave_alone_until_paid(double needed)
{
    const double per_byte = std::max(work_per_byte(), least_work_per_byte);
    const double bytes = needed / (per_byte * cache_bytes_per_step);
    const double scanned = double(scanned_.load(std::memory_order_relaxed));
    needed_.store(needed, std::memory_order_relaxed);
    awaiting_payment_.store(true, std::memory_order_relaxed);
    policy_.leave_alone(bytes > scanned ? std::size_t(bytes - scanned) + 1 : 0);
}

bool RegexGroupDfa::goes_without(Run &run, std::size_t span)
{
    // The rent is paid once the bytes scanned pay for the states needed, as the path search's
    // cost is measured, or once the searches without the cache have searched as many bytes as
    // they were reckoned at.
    if (awaiting_payment_.load(std::memory_order_relaxed) &&
        (affordable(0) >= needed_.load(std::memory_order_relaxed) || !policy_.given_up()))
        buy();
    if (!policy_.goes_without(span))
        return false;
    run.untold.scanned += span;
    if (run.untold.scanned >= told_bytes)
        settle(run);
    return true;
}

// A run that found the cache over half full may only have lacked the room that earlier runs
// took: in a fresh cache, later runs are served, if this one found most of its states. One
// that filled half of it alone would do so again each time.
void RegexGroupDfa::overflow(const Cache &cache, const Progress &progress)
{
    if (2 * double(progress.added) * whole(cache) >= double(cache_.bound())) {
        const std::size_t cost = progress.built * bytes_per_state_built;
        if (policy_.too_long() != RegexCachePolicy::npos)
            return give_up_for_a_while(cost);
        policy_.refuse_spans(progress.span, cost);
    } else if (!paid(cache)) {
        return give_up_for_a_while(judgement_cost);
    }
    cache_.replace(std::make_shared<Cache>(program_.groups()));
}

// Where states are met at random, a byte finds its state in the cache as often as the cache
// holds the states needed: the bytes scanned times the bytes of the states in the cache then,
// over the bytes that found their states, are the bytes of the states needed. The states
// counted, and found, are those the cache held when the run began and those the run built:
// what other runs build meanwhile makes the states needed look neither more nor fewer than
// where the run is alone.
void RegexGroupDfa::tell(Run &run, std::size_t run_bytes, Progress &progress)
{
    const std::size_t bytes = run_bytes - progress.told;
    const std::size_t found = bytes - std::min(bytes, progress.fresh);
    Tally &tally = run.untold;
    tally.scanned += bytes;
    tally.judged += bytes;
    tally.found += found;
    tally.weighted += double(bytes) * double(progress.present);
    if (progress.built > 0) {
        const std::size_t own =
            run_bytes - std::min(run_bytes, std::max(progress.told, progress.lead));
        progress.own_found += found - std::min(found, bytes - own);
        progress.own_weighted += double(own) * double(progress.present);
    }
    progress.present = progress.held + progress.added;
    progress.told = run_bytes;
    progress.fresh = 0;
}

// A batch of runs that found their states for half their bytes shows the cache serving.
void RegexGroupDfa::settle(Run &run, bool may_serve)
{
    Tally &tally = run.untold;
    if (may_serve && tally.judged >= told_bytes && 2 * tally.found >= tally.judged)
        policy_.served();
    scanned_.fetch_add(tally.scanned, std::memory_order_relaxed);
    path_bytes_.fetch_add(tally.path_bytes, std::memory_order_relaxed);
    path_work_.fetch_add(tally.path_work, std::memory_order_relaxed);
    // What runs did in a generation that was replaced since tells nothing of the one in use.
    if (Cache *cache = run.cache.generation.get(); cache && !cache_.stale(run.cache)) {
        cache->scanned.fetch_add(tally.judged, std::memory_order_relaxed);
        cache->judged_scanned.fetch_add(tally.judged, std::memory_order_relaxed);
        cache->judged_found.fetch_add(tally.found, std::memory_order_relaxed);
        cache->weighted.fetch_add(tally.weighted, std::memory_order_relaxed);
    }
    tally = {};
}

bool RegexGroupDfa::paid(const Cache &cache)
{
    return cache.scanned.load(std::memory_order_relaxed) >=
           bytes_per_state * cache.counted_states.load(std::memory_order_relaxed);
}

void RegexGroupDfa::tell_path_search(Run &run, std::size_t bytes, std::size_t work)
{
    run.untold.path_bytes += bytes;
    run.untold.path_work += work;
    if (run.untold.path_bytes >= told_bytes)
        settle(run);
}

double RegexGroupDfa::work_per_byte() const
{
    const std::size_t path_bytes = path_bytes_.load(std::memory_order_relaxed);
    return path_bytes < least_measured_bytes
               ? assumed_work_per_byte
               : double(path_work_.load(std::memory_order_relaxed)) / double(path_bytes);
}

// The path search's work is its cost: the cache saves it, and building its states costs about
// a step of it for every two bytes of them.
double RegexGroupDfa::affordable(std::size_t untold) const
{
    const double bound = double(cache_.bound());
    if (!paths_.load(std::memory_order_relaxed))
        return bound;
    const double bytes = double(scanned_.load(std::memory_order_relaxed) + untold);
    return std::min(bound,
                    std::max(bound / free_part, bytes * work_per_byte() * cache_bytes_per_step));
}

// Beyond the noise of chance: two standard deviations of the finds.
bool RegexGroupDfa::clearly_fewer(double found, double expected)
{
    return found + 2 * std::sqrt(found) < expected;
}

// As many finds as chance allows where their mean is the most that gives this few about as
// often as two standard deviations below it: a handful of finds, as few as chance often makes
// them, would otherwise make the states needed look several times as many as they are.
double RegexGroupDfa::most_finds(double found)
{
    const double root = std::sqrt(found + 1) + 1;
    return root * root;
}

double RegexGroupDfa::fewest_needed(double weighted, double found)
{
    return weighted / most_finds(found);
}

// The states a run finds again past those the cache held for it are a sample of those it needs,
// as in judge; but only its span bounds what it can need: of states met at random, a span
// meets as many different ones as the states needed times 1 - e^-(span / states needed). So a
// subject searched again whose states fit is built however many states the pattern has.
// Without a path search to fall back on, a run builds until the cache is full (see overflow).
bool RegexGroupDfa::outgrows_alone(const Cache &cache, const Progress &progress) const
{
    if (!paths_.load(std::memory_order_relaxed) || progress.built == 0)
        return false;
    const double bound = double(cache_.bound()), whole_bytes = whole(cache);
    const double weighted = progress.own_weighted * whole_bytes;
    const double found = double(progress.own_found);
    if (weighted < least_judged_finds * bound || !clearly_fewer(found, weighted / bound))
        return false;
    // The bytes of a state, and of one for every byte of the span.
    const double state = double(progress.added) * whole_bytes / double(progress.built);
    const double every_byte = state * double(progress.span);
    if (found == 0)
        return every_byte > bound;
    const double needed = fewest_needed(weighted, found);
    return -needed * std::expm1(-every_byte / needed) > bound;
}

// A run that first found the states of a bought cache for as many bytes as a judgement needs
// states searches again what the cache was bought for; one that built from near its start, as a
// fresh subject does, is judged as in any other cache.
bool RegexGroupDfa::builds_bought(const Cache &cache, const Progress &progress)
{
    return cache.bought && progress.lead >= least_judged_states;
}

// Past where it first built, a run finds few of the states it builds itself, as a subject
// searched again does however well its states fit: where it builds what was bought, that part
// of the run is judged by outgrows_alone alone, and the rest on what runs found.
bool RegexGroupDfa::states_fit(const Cache &cache, const Progress &progress, double weighted,
                               double found) const
{
    const double bound = double(cache_.bound());
    if (!builds_bought(cache, progress))
        return !clearly_fewer(found, weighted / bound);
    const double others_weighted = std::max(0.0, weighted - progress.own_weighted * whole(cache));
    const double others_found = std::max(0.0, found - double(progress.own_found));
    return others_weighted < least_judged_finds * bound ||
           !clearly_fewer(others_found, others_weighted / bound);
}

// The states needed are worth building where the bytes scanned pay for them. Runs are judged
// on all they told since the cache was last left alone, so that where later runs find the
// states that earlier ones built, as a subject searched again does, that outweighs the bytes
// beyond, whose states none built yet.
bool RegexGroupDfa::judge(Cache &cache, std::size_t run_bytes, Progress &progress, Run &run)
{
    tell(run, run_bytes, progress);
    const bool alone = outgrows_alone(cache, progress);
    settle(run, !alone);
    if (policy_.given_up())
        return false;
    // Runs as long go without it for a while; shorter ones may still be served.
    if (alone) {
        policy_.refuse_spans(std::min(progress.span, policy_.too_long()),
                             progress.built * bytes_per_state_built);
        return false;
    }
    const double afford = affordable(progress.span - progress.told);
    // The states are a part of the bytes the cache holds, which its bound counts.
    const double weighted = cache.weighted.load(std::memory_order_relaxed) * whole(cache);
    if (cache.unjudged < least_judged_states || weighted < least_judged_finds * afford)
        return true;
    cache.unjudged = 0;
    const std::size_t scanned = cache.judged_scanned.load(std::memory_order_relaxed);
    const double found = double(cache.judged_found.load(std::memory_order_relaxed));
    // The finds expected were the states needed as many as fit, or as the bytes searched pay
    // for: runs leave the cache alone only where they found clearly fewer.
    const bool fits = states_fit(cache, progress, weighted, found);
    const bool without_paths = !paths_.load(std::memory_order_relaxed);
    // A cache that serves half of the bytes is given up as briefly as the first time, when it
    // is next given up; but not by a judgement that its states will not fit, which gives it up
    // again at once: filled and given up in turn, it would never back off.
    if ((fits || without_paths) && 2 * found >= double(scanned))
        policy_.served();
    // Without a path search to fall back on, a cache that serves a quarter of the bytes pays
    // however full it is: the threads cost more per byte than a state's building.
    if (without_paths && 4 * found >= double(scanned))
        return true;
    const double paid_for = paid_once_.load(std::memory_order_relaxed) ? later_estimates : 1.0;
    // Once bought, the cache is built while its states fit: the estimate that sized the rent
    // is not judged again against what the runs build.
    if (fits &&
        (builds_bought(cache, progress) || !clearly_fewer(found, weighted / (afford * paid_for))))
        return true;
    cache.judged_scanned.store(0, std::memory_order_relaxed);
    cache.judged_found.store(0, std::memory_order_relaxed);
    cache.weighted.store(0.0, std::memory_order_relaxed);
    // A bought cache whose states will not fit after all is judged as any other from then on.
    cache.bought = false;
    // The states needed as few as the finds allow: no more than fitting allowed, so that a
    // handful of finds never makes them look larger than the bound, which no payment reaches.
    if (fits)
        leave_alone_until_paid(fewest_needed(weighted, found));
    else
        leave_alone_for_a_while();
    return false;
}

RegexGroupDfa::Outcome RegexGroupDfa::run(const std::string &subject, std::size_t begin,
                                          std::size_t end, std::size_t &found_end,
                                          std::vector<Change> &changes, Run &run)
{
    // Where no end is given, the match may end at any byte.
    const bool ends_anywhere = end == std::string::npos;
    const std::size_t stop = ends_anywhere ? subject.size() : end;
    const std::size_t span = stop - begin;
    if (goes_without(run, span))
        return Outcome::too_large;
    // A run that passed the policy as another gave the cache up makes none.
    Cache *cache = cache_.take(run.cache, [this] {
        return policy_.given_up() ? nullptr : std::make_shared<Cache>(program_.groups());
    });
    if (!cache)
        return Outcome::too_large;
    Progress progress{span, cache->counted_beside_sets.load(std::memory_order_relaxed)};
    progress.present = progress.held;
    progress.held_states = cache->counted_states.load(std::memory_order_relaxed);
    if (running_)
        std::exchange(running_, {})();
    const auto &class_of = program_.class_of();
    std::vector<const Transition *> &path = run.path;
    path.clear();
    // A transition a byte: a working memory made for this run takes room for a span of a few
    // pages at once rather than growing to it in a dozen allocations. The room is a power of
    // two, as growing makes it: other sizes made warm searches on 8 threads a tenth slower.
    if (path.capacity() < span)
        path.reserve(std::bit_ceil(std::min(span, path_reserved)));
    State *s = initial_state(*cache, begin == 0);
    Found found;
    // Held while the run builds transitions, up to longest_streak of them in a row, and until
    // it has gone longest_idle bytes without building: runs at once that wait for each other
    // then hand the lock over once in many states rather than once a state, which costs them
    // more than the building.
    std::unique_lock lock(cache_.building(), std::defer_lock);
    std::size_t streak = 0, idle = 0;
    // A missing transition is built before the match of its state is looked at: building
    // closes the state too, under one lock.
    for (std::size_t pos = begin;; ++pos) {
        if (!lock.owns_lock())
            pos = ends_anywhere ? follow_built<true>(subject, pos, stop, s, path, found, progress)
                                : follow_built<false>(subject, pos, stop, s, path, found, progress);
        const bool at_end = pos == subject.size(), last = pos == stop;
        Edge *edge = nullptr;
        const Transition *transition = nullptr;
        if (!last) {
            const std::size_t byte_class = class_of[static_cast<unsigned char>(subject[pos])];
            edge = &s->edges()[byte_class];
            transition = edge->transition.load(std::memory_order_acquire);
            if (!transition) {
                if (!lock.owns_lock()) {
                    lock.lock();
                    streak = 0;
                }
                if (!build(*cache, *s, byte_class, pos + 1 - begin, progress, run))
                    return Outcome::too_large;
                if (++streak == longest_streak)
                    lock.unlock();
                idle = 0;
                transition = edge->transition.load(std::memory_order_acquire);
            } else if (lock.owns_lock() && ++idle == longest_idle) {
                lock.unlock();
            }
        }
        if (ends_anywhere || last) {
            if (!(at_end ? s->end_closed : s->closed).load(std::memory_order_acquire)) {
                if (!lock.owns_lock())
                    lock.lock();
                close_for_run(*cache, *s, at_end);
            }
            if (const Match *here = at_end ? s->end_match : s->match)
                found = {here, pos, path.size()};
        }
        if (last || !edge->to)
            break;
        path.push_back(transition);
        s = edge->to;
        progress.fresh += progress.new_to(*s);
    }
    // A run that stopped where no thread was left told of its last byte when it built.
    const std::size_t scanned = std::max(path.size(), progress.told);
    if (progress.built > 0) {
        if (!lock.owns_lock())
            lock.lock();
        // What is left of its span it will not scan.
        progress.span = scanned;
        judge(*cache, scanned, progress, run);
    } else {
        // A cache that has not paid for its states yet is told at once, so that it is judged
        // on all that runs did in it, not on what their working memories keep.
        tell(run, scanned, progress);
        if (run.untold.scanned >= told_bytes || !paid(*cache))
            settle(run);
    }
    if (!found.match)
        return Outcome::none;
    found_end = found.end;
    path.resize(found.steps);
    follow(begin, found_end, *found.match, path, changes);
    return Outcome::found;
}

// Most bytes of a warm cache take a built transition to a closed state, which needs no lock.
template <bool ends_anywhere>
std::size_t RegexGroupDfa::follow_built(const std::string &subject, std::size_t pos,
                                        std::size_t stop, State *&s,
                                        std::vector<const Transition *> &path, Found &found,
                                        Progress &progress) const
{
    const unsigned char *class_of = program_.class_of().data();
    const auto *bytes = reinterpret_cast<const unsigned char *>(subject.data());
    State *state = s;
    for (; pos < stop; ++pos) {
        if (ends_anywhere) {
            if (!state->closed.load(std::memory_order_acquire))
                break;
            if (const Match *here = state->match)
                found = {here, pos, path.size()};
        }
        const Edge &edge = state->edges()[class_of[bytes[pos]]];
        const Transition *transition = edge.transition.load(std::memory_order_acquire);
        if (!transition || !edge.to)
            break;
        path.push_back(transition);
        state = edge.to;
        progress.fresh += progress.new_to(*state);
    }
    s = state;
    return pos;
}

bool RegexGroupDfa::build(Cache &cache, State &s, std::size_t byte_class, std::size_t run_bytes,
                          Progress &progress, Run &run)
{
    if (s.edges()[byte_class].transition.load(std::memory_order_relaxed))
        return true;
    // Runs that another left the cache to go without it too, deciding nothing more.
    if (!cache_.is_current(&cache) || policy_.given_up())
        return false;
    const std::size_t made = cache.states.size(), held = cache.memory;
    if (progress.id == 0) {
        progress.id = ++cache.builders;
        progress.lead = run_bytes - 1;
    }
    builder_ = progress.id;
    try {
        add_transition(cache, s, byte_class);
    } catch (...) {
        builder_ = 0;
        throw;
    }
    builder_ = 0;
    const std::size_t built = cache.states.size() - made;
    progress.built += built;
    cache.unjudged += built;
    progress.fresh += built;
    progress.added += cache.memory - held;
    if (memory(cache) > cache_.bound()) {
        tell(run, run_bytes, progress);
        settle(run);
        overflow(cache, progress);
        return false;
    }
    if (cache.unjudged >= least_judged_states && !judge(cache, run_bytes, progress, run))
        return false;
    return true;
}

RegexGroupDfa::State *RegexGroupDfa::initial_state(Cache &cache, bool at_start)
{
    std::atomic<State *> &initial = cache.initial[at_start];
    if (State *s = initial.load(std::memory_order_acquire))
        return s;
    const std::lock_guard lock(cache_.building());
    if (!initial.load(std::memory_order_relaxed)) {
        threads_ = {Thread{0, none, matched_id(cache, RegexGroupSets::empty)}};
        initial.store(add_state(cache, threads_, at_start), std::memory_order_release);
    }
    return initial.load(std::memory_order_relaxed);
}

void RegexGroupDfa::close_for_run(Cache &cache, State &s, bool at_end)
{
    if (at_end && !s.end_closed.load(std::memory_order_relaxed)) {
        const Sources sources(s.threads, cache.sets, cache.matched);
        closure_.run(sources, {s.initial, true});
        s.end_match = add_match(cache);
        s.end_closed.store(true, std::memory_order_release);
    } else if (!at_end) {
        close(cache, s);
    }
    count(cache);
}

std::size_t RegexGroupDfa::hash(const std::vector<Thread> &threads, bool initial)
{
    std::uint64_t h = initial ? 0x51ED27 : 0x2545F491;
    for (const Thread &t : threads)
        h = (h ^ t.pc ^ std::uint64_t(t.difference) << 20 ^ std::uint64_t(t.matched) << 40) *
                0x9E3779B97F4A7C15ull +
            (h >> 31);
    return std::size_t(h);
}

RegexGroupDfa::State *RegexGroupDfa::add_state(Cache &cache, const std::vector<Thread> &threads,
                                               bool initial)
{
    const std::size_t h = hash(threads, initial);
    const auto [first, last] = cache.ids.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (it->second->initial == initial && it->second->threads == threads)
            return it->second;
    // Made empty, it holds nothing to free until it is listed for its destruction.
    State *added = StateBlock::make(cache.arena, classes_);
    cache.states.push_back(added);
    added->threads.assign(threads.begin(), threads.end());
    added->initial = initial;
    added->number = std::uint32_t(cache.states.size() - 1);
    added->builder = builder_;
    cache.memory += bytes(added->threads) + sizeof(State) + 48 + classes_ * sizeof(Edge);
    cache.ids.emplace(h, added);
    return added;
}

// The set is added before its id, so that running out of memory between leaves no id without
// its set.
std::uint32_t RegexGroupDfa::matched_id(Cache &cache, Set set)
{
    if (const auto it = cache.matched_ids.find(set); it != cache.matched_ids.end())
        return it->second;
    const auto id = std::uint32_t(cache.matched.size());
    cache.matched.push_back(set);
    cache.matched_ids.emplace(set, id);
    cache.memory += sizeof(Set) + 32;
    return id;
}

// Runs the closure of state s once, keeping its targets in order and its match.
void RegexGroupDfa::close(Cache &cache, State &s)
{
    if (s.closed.load(std::memory_order_relaxed))
        return;
    const Sources sources(s.threads, cache.sets, cache.matched);
    closure_.run(sources, {s.initial, false});

    // Keep only the steps that the targets' walks take, renumbered.
    const auto &steps = closure_.steps();
    renumbered_.assign(steps.size(), none);
    std::vector<Step> kept;
    auto keep = [&](std::uint32_t last) {
        chain_.clear();
        for (std::uint32_t i = last; i != none && renumbered_[i] == none; i = steps[i].before)
            chain_.push_back(i);
        for (auto i = chain_.rbegin(); i != chain_.rend(); ++i) {
            const std::uint32_t before = steps[*i].before;
            kept.push_back({before == none ? none : renumbered_[before], steps[*i].change});
            renumbered_[*i] = std::uint32_t(kept.size() - 1);
        }
        return last == none ? none : renumbered_[last];
    };

    std::vector<Target> targets;
    targets.reserve(closure_.tests().size());
    Set last_set = RegexGroupSets::empty;
    std::uint32_t last_id = none;
    for (const RegexClosure::Candidate &c : closure_.tests()) {
        const Set source_set = cache.matched[s.threads[c.source].matched];
        // Neighbours often share their sets: unite and look up only where they change.
        const Set set = c.ended == RegexGroupSets::empty
                            ? source_set
                            : cache.sets.unite(source_set, closure_.sets(), c.ended);
        if (last_id == none || set != last_set) {
            last_id = matched_id(cache, set);
            last_set = set;
        }
        targets.push_back({c.test, c.source, keep(c.steps), c.difference, last_id});
    }
    s.match = add_match(cache);
    s.targets = std::move(targets);
    s.steps = std::move(kept);
    cache.memory += bytes(s.targets) + bytes(s.steps);
    s.closed.store(true, std::memory_order_release);
}

const RegexGroupDfa::Match *RegexGroupDfa::add_match(Cache &cache)
{
    const RegexClosure::Candidate *m = closure_.match();
    if (!m)
        return nullptr;
    auto match = std::make_unique<Match>(Match{m->source, {}});
    closure_.changes(m->steps, match->changes);
    cache.memory += sizeof(Match) + bytes(match->changes);
    cache.matches.push_back(std::move(match));
    return cache.matches.back().get();
}

// The targets that pass a byte of the class make the next state, in their order; between two
// kept, the least difference over the targets dropped between them.
void RegexGroupDfa::add_transition(Cache &cache, State &s, std::size_t byte_class)
{
    close(cache, s);
    const unsigned char c = program_.representative(byte_class);
    threads_.clear();
    origins_.clear();
    std::uint32_t difference = none;
    for (const Target &target : s.targets) {
        const std::size_t after = program_.after(target.test, c);
        if (after != RegexProgram::npos) {
            if (!threads_.empty())
                threads_.back().difference = difference;
            threads_.push_back({std::uint32_t(after), none, target.matched});
            origins_.push_back({target.source, target.steps});
            difference = none;
        }
        difference = std::min(difference, target.difference);
    }
    State *to = threads_.empty() ? nullptr : add_state(cache, threads_, false);
    Transition *transition = TransitionBlock::make(cache.arena, origins_.size());
    transition->steps = s.steps.data();
    std::copy(origins_.begin(), origins_.end(), TransitionBlock::elements(transition));
    cache.memory += sizeof(Transition) + origins_.size() * sizeof(Origin);
    Edge &edge = s.edges()[byte_class];
    edge.to = to;
    edge.transition.store(transition, std::memory_order_release);
    count(cache);
}

// The changes along path, of a run from begin that ends in match at end.
void RegexGroupDfa::follow(std::size_t begin, std::size_t end, const Match &match,
                           const std::vector<const Transition *> &path,
                           std::vector<Change> &changes)
{
    // Collected backwards, then turned around.
    const std::size_t first = changes.size();
    for (auto i = match.changes.rbegin(); i != match.changes.rend(); ++i)
        changes.push_back({end, *i});
    std::uint32_t thread = match.source;
    for (std::size_t i = path.size(); i-- > 0;) {
        const Origin &origin = TransitionBlock::elements(path[i])[thread];
        const Step *steps = path[i]->steps;
        for (std::uint32_t step = origin.steps; step != none; step = steps[step].before)
            changes.push_back({begin + i, steps[step].change});
        thread = origin.source;
    }
    std::reverse(changes.begin() + std::ptrdiff_t(first), changes.end());
}

} // namespace Qor
