#include "strings/regexclosure.h"

#include "strings/regex.h"

#include <bit>

#include <algorithm>

namespace Qor {

RegexClosure::RegexClosure(const RegexProgram &program)
    : program_(program)
    , sets_(program.groups(), false)
    , heads_(program.size() + 1, none)
    , best_(program.size() + 1, none)
    , walks_(program)
{}

std::size_t RegexClosure::memory() const
{
    std::size_t bytes = sets_.memory() + configs_.capacity() * sizeof(Config) +
                        steps_.capacity() * sizeof(Step) + records_.capacity() * sizeof(Record) +
                        (heads_.size() + best_.size()) * sizeof(std::uint32_t);
    for (const auto &[key, r] : reach_)
        bytes += (r.ends.size() + r.tests.size()) * sizeof(std::uint32_t) + sizeof(Reach) + 32;
    return bytes;
}

void RegexClosure::run(const Sources &sources, RegexProgram::Context context)
{
    sources_ = &sources;
    context_ = context;
    // A run that threw may have left walks behind.
    stack_.clear();
    sets_.clear();
    configs_.clear();
    steps_.clear();
    records_.clear();
    for (std::uint32_t pc : touched_)
        heads_[pc] = none;
    touched_.clear();
    for (std::uint32_t pc : reached_)
        best_[pc] = none;
    reached_.clear();
    match_ = none;
    offers_.clear();
    tests_.clear();
    index_differences();

    // Exploring walks costs little where few of them differ, and may grow exponentially where
    // many optional groups repeat; beyond a bound the closure decides group by group.
    const std::size_t bound = 4 * program_.size() + 64 * sources.size() + 4096;
    const std::size_t limit = std::min(exploration_limit_, bound);
    comparisons_left_ = std::min(exploration_limit_, 16 * bound);
    // Sources in order: a walk is only ever dropped for one from a thread at least as good.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (configs_.size() > limit || comparisons_left_ == 0) {
            stack_.clear();
            decide();
            return;
        }
        Config start;
        start.test = none;
        start.source = std::uint32_t(i);
        start.steps = none;
        start.ended = RegexGroupSets::empty;
        start.opened = RegexGroupSets::empty;
        configs_.push_back(start);
        push(sources.pc(i), std::uint32_t(configs_.size() - 1));
        explore(limit);
    }
    if (configs_.size() > limit || comparisons_left_ == 0) {
        stack_.clear();
        decide();
        return;
    }
    collect();
}

void RegexClosure::explore(std::size_t limit)
{
    while (!stack_.empty() && configs_.size() <= limit && comparisons_left_ > 0) {
        auto [pc, config] = stack_.back();
        stack_.pop_back();
        if (pc >= program_.size())
            continue;
        if (program_.is_join(pc) && !admit(pc, config))
            continue;
        std::size_t next;
        switch (program_.op(pc)) {
        case Regex::JUMP:
            push(program_.jump_target(pc), config);
            break;
        case Regex::ND_JUMP:
            push(program_.jump_target(pc), config);
            push(pc + RegexProgram::jump_size, config);
            break;
        case Regex::GROUP_BEGIN: {
            const std::uint32_t g = program_.operand(pc);
            if (effective(configs_[config], g))
                config = derive(config, g, false);
            push(pc + RegexProgram::jump_size, config);
            break;
        }
        case Regex::GROUP_END: {
            const std::uint32_t g = program_.operand(pc);
            if (g == 0) {
                offer(match_, derive(config, g, true), none);
                break;
            }
            if (effective(configs_[config], g))
                config = derive(config, g, true);
            push(pc + RegexProgram::jump_size, config);
            break;
        }
        default:
            if (program_.consumes(pc)) {
                // Nothing is left to consume at the end.
                if (!context_.at_end) {
                    if (best_[pc] == none)
                        reached_.push_back(pc);
                    offer(best_[pc], config, pc);
                }
            } else if (program_.anchor_passes(pc, context_, next)) {
                push(next, config);
            }
        }
    }
}

bool RegexClosure::effective(const Config &config, std::uint32_t g) const
{
    return !sources_->matched(config.source, g) && !sets_.contains(config.ended, g);
}

std::uint32_t RegexClosure::derive(std::uint32_t config, std::uint32_t g, bool end)
{
    Config next = configs_[config];
    if (end) {
        next.ended = sets_.insert(next.ended, g);
        next.opened = sets_.erase(next.opened, g);
    } else {
        next.opened = sets_.insert(next.opened, g);
    }
    steps_.push_back({next.steps, g * 2 + end});
    next.steps = std::uint32_t(steps_.size() - 1);
    configs_.push_back(next);
    return std::uint32_t(configs_.size() - 1);
}

void RegexClosure::changes(std::uint32_t last, std::vector<std::uint32_t> &out) const
{
    const std::size_t first = out.size();
    for (std::uint32_t s = last; s != none; s = steps_[s].before)
        out.push_back(steps_[s].change);
    std::reverse(out.begin() + std::ptrdiff_t(first), out.end());
}

// Whether the walk reaching pc as config may do better than every walk recorded there, which
// it then joins; walks it does at least as well as are forgotten.
bool RegexClosure::admit(std::size_t pc, std::uint32_t config)
{
    const Config &c = configs_[config];
    for (std::uint32_t r = heads_[pc]; r != none; r = records_[r].next) {
        if (!records_[r].alive)
            continue;
        if (comparisons_left_ == 0)
            return false;
        --comparisons_left_;
        const Config &other = configs_[records_[r].config];
        // Sources run in order: the recorded walk comes from a thread at least as good.
        const std::uint32_t limit = source_difference(other.source, c.source);
        if (sets_.first_difference(other.ended, c.ended, 0, limit) >= limit)
            return false;
        if (dominates(other, c, pc, limit))
            return false;
        if (dominates(c, other, pc, limit))
            records_[r].alive = false;
    }
    if (heads_[pc] == none)
        touched_.push_back(std::uint32_t(pc));
    records_.push_back({config, heads_[pc], true});
    heads_[pc] = std::uint32_t(records_.size() - 1);
    return true;
}

// Whether walk a, standing at pc with walk b, ends at least as well as b however both go on.
// Below limit their threads agree, so they differ only in groups one of them ended here. Where
// the rest of the walk ends such a group too, the difference is gone and the next one counts;
// where it does not, the one that ended it wins at a test outside the group and loses at a
// test inside. So a wins if, for each difference in turn, every test reachable from pc is on
// a's side of it, up to the first difference that no reachable GROUP_END can undo.
bool RegexClosure::dominates(const Config &a, const Config &b, std::size_t pc, std::uint32_t limit)
{
    for (std::uint32_t g = sets_.first_difference(a.ended, b.ended, 0, limit); g < limit;
         g = sets_.first_difference(a.ended, b.ended, g + 1, limit)) {
        Reach &r = reach(pc);
        auto [side, added] = r.sides.try_emplace(g, r.match ? 2 : 0);
        if (added)
            for (std::uint32_t test : r.tests)
                side->second |= program_.inside(test, g) ? 1 : 2;
        const bool inside = side->second & 1, outside = side->second & 2;
        if (sets_.contains(a.ended, g) ? inside : outside)
            return false;
        if (!std::binary_search(r.ends.begin(), r.ends.end(), g))
            return true;
    }
    // Every difference can be undone: then the threads decide.
    return limit == none || a.source < b.source;
}

void RegexClosure::offer(std::uint32_t &best, std::uint32_t config, std::uint32_t test)
{
    Candidate candidate = configs_[config];
    candidate.test = test;
    std::uint32_t difference;
    if (best == none) {
        best = std::uint32_t(offers_.size());
        offers_.push_back(candidate);
    } else if (compare(candidate, offers_[best], difference) < 0) {
        offers_[best] = candidate;
    }
}

int RegexClosure::compare(const Candidate &a, const Candidate &b, std::uint32_t &difference) const
{
    const std::uint32_t limit = source_difference(a.source, b.source);
    const std::uint32_t d = std::min(sets_.first_difference(a.ended, b.ended, 0, limit),
                                     sets_.first_difference(a.opened, b.opened, 0, limit));
    difference = d;
    if (d < limit) {
        // Below limit both threads hold the group alike: open, or not begun.
        const auto rank = [&](const Candidate &x) {
            const bool ended = sets_.contains(x.ended, d);
            if (program_.inside(sources_->pc(a.source), d))
                return ended ? 1 : 0; // open from before: staying open is better
            if (sets_.contains(x.opened, d))
                return 0;
            return ended ? 1 : 2; // begun here: open, then ended here, then not at all
        };
        return rank(a) < rank(b) ? -1 : 1;
    }
    if (limit == none)
        return 0;
    return a.source < b.source ? -1 : 1;
}

// The first group in which sources a and b differ; none where they are alike.
std::uint32_t RegexClosure::source_difference(std::uint32_t a, std::uint32_t b) const
{
    if (a == b)
        return none;
    if (a > b)
        std::swap(a, b);
    const unsigned level = unsigned(std::bit_width(b - a) - 1);
    return std::min(least_[level][a], least_[level][b - (1u << level)]);
}

void RegexClosure::index_differences()
{
    const std::size_t n = sources_->size();
    least_.resize(1);
    least_[0].resize(n);
    for (std::size_t i = 0; i < n; ++i)
        least_[0][i] = i + 1 < n ? sources_->difference(i) : none;
    for (std::size_t level = 1; (std::size_t(1) << level) < n; ++level) {
        least_.resize(level + 1);
        const std::size_t half = std::size_t(1) << (level - 1);
        least_[level].resize(n - (std::size_t(1) << level) + 1);
        for (std::size_t i = 0; i < least_[level].size(); ++i)
            least_[level][i] = std::min(least_[level - 1][i], least_[level - 1][i + half]);
    }
}

RegexClosure::Reach &RegexClosure::reach(std::size_t pc)
{
    const std::uint64_t key = std::uint64_t(pc) << 2 | context_.at_begin << 1 | context_.at_end;
    if (const auto it = reach_.find(key); it != reach_.end())
        return it->second;
    // Filled before it is remembered, so that running out of memory part way leaves no entry
    // that later closures would trust.
    Reach r;
    seen_.assign(program_.size() + 1, false);
    pending_ = {std::uint32_t(pc)};
    while (!pending_.empty()) {
        const std::size_t at = pending_.back();
        pending_.pop_back();
        if (at >= program_.size() || seen_[at])
            continue;
        seen_[at] = true;
        std::size_t next;
        switch (program_.op(at)) {
        case Regex::JUMP:
            pending_.push_back(std::uint32_t(program_.jump_target(at)));
            break;
        case Regex::ND_JUMP:
            pending_.push_back(std::uint32_t(program_.jump_target(at)));
            pending_.push_back(std::uint32_t(at + RegexProgram::jump_size));
            break;
        case Regex::GROUP_END:
            if (program_.operand(at) == 0) {
                r.match = true;
                break;
            }
            r.ends.push_back(program_.operand(at));
            [[fallthrough]];
        case Regex::GROUP_BEGIN:
            pending_.push_back(std::uint32_t(at + RegexProgram::jump_size));
            break;
        default:
            if (program_.consumes(at)) {
                if (!context_.at_end)
                    r.tests.push_back(std::uint32_t(at));
            } else if (program_.anchor_passes(at, context_, next)) {
                pending_.push_back(std::uint32_t(next));
            }
        }
    }
    std::sort(r.ends.begin(), r.ends.end());
    r.ends.erase(std::unique(r.ends.begin(), r.ends.end()), r.ends.end());
    return reach_.emplace(key, std::move(r)).first->second;
}

// For each target, the best walk of every source that may beat the best so far: a later source
// can only win in groups below the first in which its thread differs from the best one's.
void RegexClosure::decide()
{
    configs_.clear();
    steps_.clear();
    for (std::uint32_t pc : reached_)
        best_[pc] = none;
    reached_.clear();
    offers_.clear();
    match_ = none;
    const std::size_t n = sources_->size();
    std::vector<char> matched(program_.groups());
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t g = 0; g < program_.groups(); ++g)
            matched[g] = sources_->matched(i, g);
        walks_.prepare(context_, matched);
        const Reach &r = reach(sources_->pc(i));
        std::vector<std::uint32_t> targets = r.tests;
        if (r.match)
            targets.push_back(none);
        for (std::uint32_t target : targets) {
            std::uint32_t &best = target == none ? match_ : best_[target];
            std::uint32_t limit = none;
            Candidate candidate;
            if (best != none) {
                limit = source_difference(offers_[best].source, i);
                if (limit == 0)
                    continue;
                // Only a better start in the groups below limit lets this source win.
                std::uint32_t difference;
                if (!decide(i, target, limit, candidate) ||
                    compare(candidate, offers_[best], difference) >= 0)
                    continue;
            }
            if (!decide(i, target, none, candidate))
                continue;
            configs_.push_back(candidate);
            if (target != none && best == none)
                reached_.push_back(target);
            offer(best, std::uint32_t(configs_.size() - 1), target);
        }
    }
    collect();
}

bool RegexClosure::decide(std::uint32_t source, std::uint32_t target, std::uint32_t limit,
                          Candidate &candidate)
{
    const std::uint32_t pc = sources_->pc(source);
    ended_.clear();
    if (!walks_.possible(pc, target, ended_))
        return false;
    std::vector<std::uint32_t> avoided;
    for (std::uint32_t g : reach(pc).ends) {
        if (g >= limit)
            break;
        if (sources_->matched(source, g))
            continue;
        // Ending the group is better unless the target stands inside it.
        if (target == none || !program_.inside(target, g)) {
            ended_.push_back(g);
            if (!walks_.possible(pc, target, ended_)) {
                ended_.pop_back();
                walks_.avoid(g, true);
                avoided.push_back(g);
            }
        } else {
            walks_.avoid(g, true);
            if (walks_.possible(pc, target, ended_)) {
                avoided.push_back(g);
            } else {
                walks_.avoid(g, false);
                ended_.push_back(g);
            }
        }
    }
    for (std::uint32_t g : avoided)
        walks_.avoid(g, false);

    candidate.test = target;
    candidate.source = source;
    candidate.ended = RegexGroupSets::empty;
    candidate.opened = RegexGroupSets::empty;
    candidate.steps = none;
    auto step = [&](std::uint32_t change) {
        steps_.push_back({candidate.steps, change});
        candidate.steps = std::uint32_t(steps_.size() - 1);
    };
    for (std::uint32_t g : ended_) {
        candidate.ended = sets_.insert(candidate.ended, g);
        if (!program_.inside(pc, g))
            step(g * 2);
        step(g * 2 + 1);
    }
    if (target == none) {
        // The match ends group 0, which a thread starting here begins.
        if (!program_.inside(pc, 0))
            step(0);
        step(1);
        candidate.ended = sets_.insert(candidate.ended, 0);
        return true;
    }
    // The groups around the target that the walk began and left open.
    program_.for_each_enclosing(target, [&](std::uint32_t g) {
        if (g < limit && !sources_->matched(source, g) && !sets_.contains(candidate.ended, g) &&
            !program_.inside(pc, g)) {
            candidate.opened = sets_.insert(candidate.opened, g);
            step(g * 2);
        }
    });
    return true;
}

// The tests in order, best first. Walks from one thread with the same changes tie: they are
// ordered once as a kind, and the kinds often come in order already.
void RegexClosure::collect()
{
    kinds_.clear();
    member_kinds_.clear();
    // An open hash table of the kinds, by their first candidate.
    std::size_t slots = 4;
    while (slots < 2 * reached_.size())
        slots *= 2;
    kind_table_.assign(slots, none);
    for (std::uint32_t pc : reached_) {
        const Candidate &c = offers_[best_[pc]];
        std::size_t slot = (std::size_t(c.ended * 0x9E3779B97F4A7C15ull) ^
                            std::size_t(c.opened * 0xC2B2AE3D27D4EB4Full) ^ c.source) &
                           (slots - 1);
        for (;; slot = (slot + 1) & (slots - 1)) {
            const std::uint32_t k = kind_table_[slot];
            if (k == none) {
                kind_table_[slot] = std::uint32_t(kinds_.size());
                member_kinds_.push_back(std::uint32_t(kinds_.size()));
                kinds_.push_back(best_[pc]);
                break;
            }
            const Candidate &other = offers_[kinds_[k]];
            if (other.source == c.source && other.ended == c.ended && other.opened == c.opened) {
                member_kinds_.push_back(k);
                break;
            }
        }
    }
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
        std::uint32_t difference;
        return compare(offers_[a], offers_[b], difference) < 0;
    };
    order_.resize(kinds_.size());
    for (std::uint32_t k = 0; k < kinds_.size(); ++k)
        order_[k] = k;
    const auto kind_before = [&](std::uint32_t a, std::uint32_t b) {
        return before(kinds_[a], kinds_[b]);
    };
    if (!std::is_sorted(order_.begin(), order_.end(), kind_before))
        std::stable_sort(order_.begin(), order_.end(), kind_before);
    // Members by the rank of their kind, in the order they were reached.
    std::vector<std::uint32_t> &start = rank_;
    start.assign(kinds_.size() + 1, 0);
    std::vector<std::uint32_t> rank_of(kinds_.size());
    for (std::uint32_t r = 0; r < order_.size(); ++r)
        rank_of[order_[r]] = r;
    for (std::uint32_t k : member_kinds_)
        ++start[rank_of[k] + 1];
    for (std::size_t r = 0; r < kinds_.size(); ++r)
        start[r + 1] += start[r];
    tests_.resize(reached_.size());
    for (std::size_t i = 0; i < reached_.size(); ++i)
        tests_[start[rank_of[member_kinds_[i]]]++] = offers_[best_[reached_[i]]];
    // Differences: none within a kind, compared between kinds.
    for (std::size_t i = 0; i + 1 < tests_.size(); ++i) {
        if (tests_[i].source != tests_[i + 1].source || tests_[i].ended != tests_[i + 1].ended ||
            tests_[i].opened != tests_[i + 1].opened)
            compare(tests_[i], tests_[i + 1], tests_[i].difference);
        else
            tests_[i].difference = none;
    }
}

} // namespace Qor
