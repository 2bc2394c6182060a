#include "strings/regexgroupdfa.h"

#include "strings/regex.h"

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

RegexGroupDfa::RegexGroupDfa(const RegexProgram &program)
    : program_(program)
    , classes_(program.classes())
    , max_memory_(memory_bound(program))
    , closure_(program)
    , sets_(program.groups(), true)
{}

void RegexGroupDfa::give_up()
{
    empty();
    given_up_ = true;
}

// A run that found the cache over half full may only have lacked the room earlier runs took:
// emptied, the cache serves the next, if it paid for its states. One that filled it alone
// would do so again each time.
RegexGroupDfa::Outcome RegexGroupDfa::overflow(std::size_t span, std::size_t held)
{
    const bool paid = scanned_ >= bytes_per_state * states_.size();
    empty();
    if (held <= max_memory_ / 2) {
        if (too_long_ != std::string::npos)
            give_up();
        too_long_ = span;
    } else if (!paid) {
        give_up();
    }
    return Outcome::too_large;
}

// A cache a quarter full that served fewer than a quarter of the bytes of a run needs more
// than four times the states it holds, as states met at random show: more than fit.
bool RegexGroupDfa::outgrows(std::size_t run_bytes, std::size_t run_states) const
{
    return run_states >= least_judged_states && 4 * memory() >= max_memory_ &&
           4 * (run_bytes - run_states) < run_bytes;
}

void RegexGroupDfa::empty()
{
    states_ = {};
    next_state_ = {};
    next_transition_ = {};
    transitions_ = {};
    matches_ = {};
    ids_ = {};
    matched_ = {};
    matched_ids_ = {};
    sets_.clear();
    initial_[0] = initial_[1] = none;
    memory_ = 0;
    scanned_ = 0;
}

RegexGroupDfa::Outcome RegexGroupDfa::run(const std::string &subject, std::size_t begin,
                                          std::size_t end, std::size_t &found_end,
                                          std::vector<Change> &changes)
{
    const std::size_t span = (end == std::string::npos ? subject.size() : end) - begin;
    if (given_up() || span >= too_long_)
        return Outcome::too_large;
    const std::size_t held = memory();
    const std::size_t states_before = states_.size();
    std::uint32_t &initial = initial_[begin == 0];
    if (initial == none) {
        threads_ = {Thread{0, none, matched_id(RegexGroupSets::empty)}};
        initial = add_state(threads_, begin == 0);
    }
    const auto &class_of = program_.class_of();
    path_.clear();
    std::uint32_t s = initial;
    std::uint32_t match = none;
    std::size_t matched_steps = 0;
    for (std::size_t pos = begin;; ++pos) {
        const bool at_end = pos == subject.size();
        if (end == std::string::npos || pos == end) {
            close(s);
            const std::uint32_t here = at_end ? end_match(s) : states_[s].match;
            if (here != none) {
                match = here;
                found_end = pos;
                matched_steps = path_.size();
            }
            if (pos == end)
                break;
        }
        if (at_end)
            break;
        const std::size_t edge =
            std::size_t(s) * classes_ + class_of[static_cast<unsigned char>(subject[pos])];
        if (next_transition_[edge] == none) {
            add_transition(s, edge - std::size_t(s) * classes_);
            const std::size_t run_bytes = pos + 1 - begin;
            if (memory() > max_memory_) {
                scanned_ += run_bytes;
                return overflow(span, held);
            }
            if (states_before > 0 && outgrows(run_bytes, states_.size() - states_before)) {
                give_up();
                return Outcome::too_large;
            }
        }
        if (next_state_[edge] == none)
            break;
        path_.push_back(next_transition_[edge]);
        s = next_state_[edge];
    }
    scanned_ += path_.size();
    if (memory() > max_memory_)
        return overflow(span, held);
    if (match == none)
        return Outcome::none;
    path_.resize(matched_steps);
    follow(begin, found_end, match, changes);
    return Outcome::found;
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

std::uint32_t RegexGroupDfa::add_state(const std::vector<Thread> &threads, bool initial)
{
    const std::size_t h = hash(threads, initial);
    const auto [first, last] = ids_.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (states_[it->second].initial == initial && states_[it->second].threads == threads)
            return it->second;
    const auto id = std::uint32_t(states_.size());
    ids_.emplace(h, id);
    State state;
    state.threads.assign(threads.begin(), threads.end());
    state.initial = initial;
    memory_ += bytes(state.threads) + sizeof(State) + 48 + classes_ * 2 * sizeof(std::uint32_t);
    states_.push_back(std::move(state));
    next_state_.resize(next_state_.size() + classes_, none);
    next_transition_.resize(next_transition_.size() + classes_, none);
    return id;
}

std::uint32_t RegexGroupDfa::matched_id(Set set)
{
    const auto [it, added] = matched_ids_.try_emplace(set, std::uint32_t(matched_.size()));
    if (added) {
        matched_.push_back(set);
        memory_ += sizeof(Set) + 32;
    }
    return it->second;
}

// Runs the closure of state s once, keeping its targets in order and its match.
void RegexGroupDfa::close(std::uint32_t s)
{
    if (states_[s].closed)
        return;
    const Sources sources(states_[s].threads, sets_, matched_);
    closure_.run(sources, {states_[s].initial, false});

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
        const Set source_set = matched_[states_[s].threads[c.source].matched];
        // Neighbours often share their sets: unite and look up only where they change.
        const Set set = c.ended == RegexGroupSets::empty
                            ? source_set
                            : sets_.unite(source_set, closure_.sets(), c.ended);
        if (last_id == none || set != last_set) {
            last_id = matched_id(set);
            last_set = set;
        }
        targets.push_back({c.test, c.source, keep(c.steps), c.difference, last_id});
    }
    const std::uint32_t match = add_match(closure_);
    State &state = states_[s];
    state.targets = std::move(targets);
    state.steps = std::move(kept);
    state.match = match;
    state.closed = true;
    memory_ += bytes(state.targets) + bytes(state.steps);
}

std::uint32_t RegexGroupDfa::add_match(const RegexClosure &closure)
{
    const RegexClosure::Candidate *m = closure.match();
    if (!m)
        return none;
    Match match{m->source, {}};
    closure.changes(m->steps, match.changes);
    memory_ += sizeof(Match) + bytes(match.changes);
    matches_.push_back(std::move(match));
    return std::uint32_t(matches_.size() - 1);
}

std::uint32_t RegexGroupDfa::end_match(std::uint32_t s)
{
    if (!states_[s].end_closed) {
        const Sources sources(states_[s].threads, sets_, matched_);
        closure_.run(sources, {states_[s].initial, true});
        const std::uint32_t match = add_match(closure_);
        states_[s].end_match = match;
        states_[s].end_closed = true;
    }
    return states_[s].end_match;
}

// The targets that pass a byte of the class make the next state, in their order; between two
// kept, the least difference over the targets dropped between them.
void RegexGroupDfa::add_transition(std::uint32_t s, std::size_t byte_class)
{
    close(s);
    const unsigned char c = program_.representative(byte_class);
    threads_.clear();
    Transition transition{s, {}};
    {
        const State &state = states_[s];
        std::uint32_t difference = none;
        for (const Target &target : state.targets) {
            const std::size_t after = program_.after(target.test, c);
            if (after != RegexProgram::npos) {
                if (!threads_.empty())
                    threads_.back().difference = difference;
                threads_.push_back({std::uint32_t(after), none, target.matched});
                transition.origins.push_back({target.source, target.steps});
                difference = none;
            }
            difference = std::min(difference, target.difference);
        }
    }
    const std::uint32_t to = threads_.empty() ? none : add_state(threads_, false);
    transition.origins.shrink_to_fit();
    memory_ += sizeof(Transition) + bytes(transition.origins);
    transitions_.push_back(std::move(transition));
    const std::size_t edge = std::size_t(s) * classes_ + byte_class;
    next_state_[edge] = to;
    next_transition_[edge] = std::uint32_t(transitions_.size() - 1);
}

// The changes along the path of this run that ends in match at end.
void RegexGroupDfa::follow(std::size_t begin, std::size_t end, std::uint32_t match,
                           std::vector<Change> &changes) const
{
    // Collected backwards, then turned around.
    const std::size_t first = changes.size();
    const Match &m = matches_[match];
    for (auto i = m.changes.rbegin(); i != m.changes.rend(); ++i)
        changes.push_back({end, *i});
    std::uint32_t thread = m.source;
    for (std::size_t i = path_.size(); i-- > 0;) {
        const Transition &t = transitions_[path_[i]];
        const Origin &origin = t.origins[thread];
        if (origin.steps != none) {
            const std::vector<Step> &steps = states_[t.from].steps;
            for (std::uint32_t step = origin.steps; step != none; step = steps[step].before)
                changes.push_back({begin + i, steps[step].change});
        }
        thread = origin.source;
    }
    std::reverse(changes.begin() + std::ptrdiff_t(first), changes.end());
}

} // namespace Qor
