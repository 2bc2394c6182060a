#include "strings/regexgroupdfa.h"

#include "strings/regex.h"

#include <utility>

#include <algorithm>

namespace Qor {

namespace {

// The cache of a pattern may grow with its code: long repetitions have states of many threads.
std::size_t memory_bound(const RegexProgram &program)
{
    return (std::size_t(16) << 20) + program.size() * 1024;
}

} // namespace

class RegexGroupDfa::Sources : public RegexClosure::Sources {
public:
    Sources(const std::vector<Thread> &threads, const RegexGroupSets &sets)
        : threads_(threads)
        , sets_(sets)
    {}

    std::size_t size() const override { return threads_.size(); }
    std::uint32_t pc(std::size_t i) const override { return threads_[i].pc; }
    std::uint32_t difference(std::size_t i) const override { return threads_[i].difference; }
    bool matched(std::size_t i, std::uint32_t g) const override
    {
        return sets_.contains(threads_[i].matched, g);
    }

private:
    const std::vector<Thread> &threads_;
    const RegexGroupSets &sets_;
};

RegexGroupDfa::RegexGroupDfa(const RegexProgram &program)
    : program_(program)
    , max_memory_(memory_bound(program))
    , closure_(program)
    , sets_(program.groups())
{}

void RegexGroupDfa::give_up()
{
    states_ = {};
    transitions_ = {};
    matches_ = {};
    ids_ = {};
    sets_.clear();
    initial_[0] = initial_[1] = none;
    memory_ = 0;
    given_up_.store(true, std::memory_order_release);
}

RegexGroupDfa::Outcome RegexGroupDfa::run(const std::string &subject, std::size_t begin,
                                          std::size_t end, std::size_t &found_end,
                                          std::vector<Change> &changes)
{
    if (given_up())
        return Outcome::too_large;
    std::uint32_t &initial = initial_[begin == 0];
    if (initial == none)
        initial = add_state({Thread{0, none, RegexGroupSets::empty}}, begin == 0);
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
        if (too_large()) {
            give_up();
            return Outcome::too_large;
        }
        if (at_end)
            break;
        const std::uint32_t t = transition(s, class_of[static_cast<unsigned char>(subject[pos])]);
        if (transitions_[t].to == none)
            break;
        path_.push_back(t);
        s = transitions_[t].to;
    }
    if (too_large()) {
        give_up();
        return Outcome::too_large;
    }
    if (match == none)
        return Outcome::none;
    path_.resize(matched_steps);
    follow(begin, found_end, match, changes);
    return Outcome::found;
}

std::uint32_t RegexGroupDfa::add_state(std::vector<Thread> threads, bool initial)
{
    std::string key(reinterpret_cast<const char *>(threads.data()),
                    threads.size() * sizeof(Thread));
    key += char(initial);
    auto [it, added] = ids_.try_emplace(std::move(key), 0);
    if (!added)
        return it->second;
    memory_ += it->first.size() * 2 + threads.size() * sizeof(Thread) + sizeof(State) +
               program_.classes() * sizeof(std::uint32_t);
    State state;
    state.threads = std::move(threads);
    state.initial = initial;
    state.next.assign(program_.classes(), none);
    it->second = std::uint32_t(states_.size());
    states_.push_back(std::move(state));
    return it->second;
}

// Runs the closure of state s once, keeping its targets in order and its match.
void RegexGroupDfa::close(std::uint32_t s)
{
    if (states_[s].closed)
        return;
    const Sources sources(states_[s].threads, sets_);
    closure_.run(sources, {states_[s].initial, false});

    // Keep only the steps that the targets' walks take, renumbered.
    const auto &steps = closure_.steps();
    std::vector<std::uint32_t> renumbered(steps.size(), none);
    std::vector<RegexClosure::Step> kept;
    std::vector<std::uint32_t> chain;
    auto keep = [&](std::uint32_t last) {
        chain.clear();
        for (std::uint32_t i = last; i != none && renumbered[i] == none; i = steps[i].before)
            chain.push_back(i);
        for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
            const std::uint32_t before = steps[*i].before;
            kept.push_back({before == none ? none : renumbered[before], steps[*i].change});
            renumbered[*i] = std::uint32_t(kept.size() - 1);
        }
        return last == none ? none : renumbered[last];
    };

    std::vector<Target> targets;
    targets.reserve(closure_.tests().size());
    for (const RegexClosure::Candidate &c : closure_.tests()) {
        const std::size_t test = c.test;
        const std::size_t length = program_.op(test) == Regex::NEGATE
                                       ? 1 + RegexProgram::instruction_length(program_.op(test + 1))
                                       : RegexProgram::instruction_length(program_.op(test));
        const Set matched =
            sets_.unite(states_[s].threads[c.source].matched, closure_.sets(), c.ended);
        targets.push_back(
            {c.test, std::uint32_t(test + length), c.source, keep(c.steps), c.difference, matched});
    }
    const std::uint32_t match = add_match(closure_);
    State &state = states_[s];
    state.targets = std::move(targets);
    state.steps = std::move(kept);
    state.match = match;
    state.closed = true;
    memory_ +=
        state.targets.size() * sizeof(Target) + state.steps.size() * sizeof(RegexClosure::Step);
}

std::uint32_t RegexGroupDfa::add_match(const RegexClosure &closure)
{
    const RegexClosure::Candidate *m = closure.match();
    if (!m)
        return none;
    Match match{m->source, {}};
    closure.changes(m->steps, match.changes);
    memory_ += sizeof(Match) + match.changes.size() * sizeof(std::uint32_t);
    matches_.push_back(std::move(match));
    return std::uint32_t(matches_.size() - 1);
}

std::uint32_t RegexGroupDfa::end_match(std::uint32_t s)
{
    if (!states_[s].end_closed) {
        const Sources sources(states_[s].threads, sets_);
        closure_.run(sources, {states_[s].initial, true});
        const std::uint32_t match = add_match(closure_);
        states_[s].end_match = match;
        states_[s].end_closed = true;
    }
    return states_[s].end_match;
}

std::uint32_t RegexGroupDfa::transition(std::uint32_t s, std::size_t byte_class)
{
    if (states_[s].next[byte_class] != none)
        return states_[s].next[byte_class];
    close(s);
    const unsigned char c = program_.representative(byte_class);
    std::vector<Thread> threads;
    std::vector<std::uint32_t> picks;
    {
        const State &state = states_[s];
        std::uint32_t difference = none;
        for (std::size_t i = 0; i < state.targets.size(); ++i) {
            const Target &target = state.targets[i];
            if (program_.after(target.test, c) != RegexProgram::npos) {
                // Between two threads kept, the least difference over the targets dropped.
                if (!threads.empty())
                    threads.back().difference = difference;
                threads.push_back({target.after, none, target.matched});
                picks.push_back(std::uint32_t(i));
                difference = none;
            }
            difference = std::min(difference, target.difference);
        }
    }
    const std::uint32_t to = threads.empty() ? none : add_state(std::move(threads), false);
    memory_ += sizeof(Transition) + picks.size() * sizeof(std::uint32_t);
    transitions_.push_back({s, to, std::move(picks)});
    const auto t = std::uint32_t(transitions_.size() - 1);
    states_[s].next[byte_class] = t;
    return t;
}

// The changes along the path of this run that ends in match at end.
void RegexGroupDfa::follow(std::size_t begin, std::size_t end, std::uint32_t match,
                           std::vector<Change> &changes) const
{
    std::vector<std::uint32_t> here;
    const std::size_t first = changes.size();
    auto add = [&](std::size_t pos) {
        // Backwards for now; the whole list is turned around at the end.
        for (auto i = here.rbegin(); i != here.rend(); ++i)
            changes.push_back({pos, *i});
    };
    here = matches_[match].changes;
    add(end);
    std::uint32_t thread = matches_[match].source;
    for (std::size_t i = path_.size(); i-- > 0;) {
        const Transition &t = transitions_[path_[i]];
        const State &from = states_[t.from];
        const Target &target = from.targets[t.picks[thread]];
        here.clear();
        for (std::uint32_t step = target.steps; step != none; step = from.steps[step].before)
            here.push_back(from.steps[step].change);
        std::reverse(here.begin(), here.end());
        add(begin + i);
        thread = target.source;
    }
    std::reverse(changes.begin() + std::ptrdiff_t(first), changes.end());
}

} // namespace Qor
