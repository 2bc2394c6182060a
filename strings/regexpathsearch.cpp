#include "strings/regexpathsearch.h"

#include "strings/regex.h"

#include <bit>
#include <utility>

#include <algorithm>

namespace Qor {

RegexPathSearch::RegexPathSearch(const RegexProgram &program)
    : program_(program)
{}

std::size_t RegexPathSearch::memory() const
{
    return (slots_.capacity() + best_.capacity()) * sizeof(Slot) + undo_.capacity() * sizeof(Undo) +
           (seen_.capacity() + live_.capacity()) * sizeof(At) +
           pending_.capacity() * sizeof(Branch) + staying_.capacity() * sizeof(std::size_t) +
           differ_.memory() + unmatched_.memory();
}

RegexPathSearch::Outcome RegexPathSearch::run(const std::string &subject, std::size_t begin,
                                              std::size_t end, std::size_t step_limit,
                                              RegMatch &match)
{
    subject_ = &subject;
    step_limit_ = step_limit;
    steps_ = sweeps_ = swept_ = 0;
    found_ = false;
    state_ = 0;
    next_state_ = 1;
    undo_.clear();
    pending_.clear();
    staying_.clear();
    forget_visits();
    end_known_ = end != npos;
    end_ = end_known_ ? end : subject.size();
    slots_.assign(program_.groups(), Slot());
    differ_.reset(program_.groups());
    unmatched_.reset(program_.groups());
    // Room for a path that sets each group twice and forks at every instruction, up to a
    // bound: where groups are many, growing these by copying costs much of the search.
    constexpr std::size_t most_reserved = 4096;
    undo_.reserve(std::min<std::size_t>(2 * std::size_t(program_.groups()) + 64, most_reserved));
    pending_.reserve(
        std::min<std::size_t>(program_.size() / RegexProgram::jump_size + 64, most_reserved));
    add_branch({0, begin, 0, 0});
    while (!pending_.empty() && steps_ <= step_limit_) {
        const Branch branch = pending_.back();
        pending_.pop_back();
        if (!staying_.empty() && staying_.back() == pending_.size())
            staying_.pop_back();
        undo_to(branch.undo);
        state_ = branch.state;
        if (!found_ || promising(branch.pc, branch.pos))
            follow(branch.pc, branch.pos);
    }
    if (steps_ > step_limit_)
        return Outcome::too_hard;
    if (!found_)
        return Outcome::none;
    match = result();
    return Outcome::found;
}

// Runs the thread until it ends, going on at each fork with the better branch.
void RegexPathSearch::follow(std::uint32_t pc, std::size_t pos)
{
    for (;; ++steps_) {
        if (steps_ > step_limit_ || pc >= program_.size())
            return;
        if (program_.is_meeting(pc) && !visit({state_, pos, pc, 0}))
            return;
        std::size_t next;
        switch (program_.op(pc)) {
        case Regex::JUMP:
            pc = std::uint32_t(program_.jump_target(pc));
            break;
        case Regex::ND_JUMP: {
            const auto on = std::uint32_t(pc + RegexProgram::jump_size);
            const auto target = std::uint32_t(program_.jump_target(pc));
            // A branch that fails its test at once is not worth ordering, following or keeping.
            const bool on_fails = fails_now(on, pos);
            const bool target_fails = fails_now(target, pos);
            if (on_fails && target_fails)
                return;
            if (on_fails || target_fails) {
                pc = on_fails ? target : on;
            } else {
                const bool target_first = first(pc, target, on, pos);
                add_branch({target_first ? on : target, pos, undo_.size(), state_});
                pc = target_first ? target : on;
            }
            if (found_ && !promising(pc, pos))
                return;
            break;
        }
        case Regex::GROUP_BEGIN: {
            const std::uint32_t g = program_.operand(pc);
            if (!slots_[g].matched())
                set(g, {pos, npos});
            pc += RegexProgram::jump_size;
            break;
        }
        case Regex::GROUP_END: {
            const std::uint32_t g = program_.operand(pc);
            if (!slots_[g].matched())
                set(g, {slots_[g].begin, pos});
            if (g == 0) {
                offer();
                return;
            }
            pc += RegexProgram::jump_size;
            break;
        }
        default:
            if (program_.consumes(pc)) {
                if (pos >= subject_->size())
                    return;
                next = program_.after(pc, static_cast<unsigned char>((*subject_)[pos]));
                if (next == npos)
                    return;
                pc = std::uint32_t(next);
                ++pos;
            } else if (program_.anchor_passes(pc, {pos == 0, pos == subject_->size()}, next)) {
                pc = std::uint32_t(next);
            } else {
                return;
            }
        }
    }
}

// A branch that first begins or ends a group leaves its state at once: the one visit it can
// make in that state is where it begins.
inline void RegexPathSearch::add_branch(const Branch &branch)
{
    const std::uint8_t op = program_.op(branch.pc);
    const bool leaves = (op == Regex::GROUP_BEGIN || op == Regex::GROUP_END) &&
                        !slots_[program_.operand(branch.pc)].matched();
    if (!leaves)
        staying_.push_back(pending_.size());
    pending_.push_back(branch);
}

inline bool RegexPathSearch::fails_now(std::uint32_t pc, std::size_t pos) const
{
    return program_.consumes(pc) &&
           (pos >= subject_->size() ||
            program_.after(pc, static_cast<unsigned char>((*subject_)[pos])) == npos);
}

inline void RegexPathSearch::set(std::uint32_t g, const Slot &slot)
{
    undo_.push_back({g, slots_[g]});
    slots_[g] = slot;
    state_ = next_state_++;
    if (found_)
        mark_difference(g);
}

void RegexPathSearch::undo_to(std::size_t mark)
{
    while (undo_.size() > mark) {
        const Undo &u = undo_.back();
        slots_[u.group] = u.slot;
        if (found_)
            mark_difference(u.group);
        undo_.pop_back();
    }
}

void RegexPathSearch::GroupBits::reset(std::uint32_t count)
{
    words_.assign((count + 63) / 64, 0);
    summary_.assign((words_.size() + 63) / 64, 0);
}

std::uint32_t RegexPathSearch::GroupBits::next_word(std::size_t w) const
{
    std::size_t s = w >> 6;
    if (s >= summary_.size())
        return none;
    std::uint64_t summary = summary_[s] & ~std::uint64_t(0) << (w & 63);
    while (summary == 0) {
        if (++s == summary_.size())
            return none;
        summary = summary_[s];
    }
    w = s * 64 + std::size_t(std::countr_zero(summary));
    return std::uint32_t(w * 64 + std::size_t(std::countr_zero(words_[w])));
}

// Keeps the match just made if it beats the best one.
void RegexPathSearch::offer()
{
    if (end_known_ && slots_[0].end != end_)
        return;
    if (found_) {
        const std::uint32_t g = differ_.next(0);
        if (g == none || !key(slots_[g]).better(key(best_[g])))
            return;
    }
    best_ = slots_;
    found_ = true;
    differ_.reset(program_.groups());
    unmatched_.reset(program_.groups());
    for (std::uint32_t g = 0; g < program_.groups(); ++g)
        if (!best_[g].matched())
            unmatched_.assign(g, true);
}

RegexPathSearch::Key RegexPathSearch::key(const Slot &slot)
{
    return slot.begin == npos ? Key{npos, npos} : Key{slot.begin, slot.end};
}

inline RegexPathSearch::Key RegexPathSearch::bound(std::uint32_t pc, std::size_t pos,
                                                   std::uint32_t g) const
{
    const Slot &slot = slots_[g];
    if (slot.matched())
        return key(slot);
    if (slot.begin == npos)
        return bound_of_unbegun(pc, pos, g);
    const std::size_t end = program_.consumes_before_end(pc, g) ? end_ : pos;
    // Group 0 must end where the match does.
    if (g == 0 && end_known_ && end != end_)
        return {npos, npos};
    return {slot.begin, end};
}

RegexPathSearch::Key RegexPathSearch::bound_of_unbegun(std::uint32_t pc, std::size_t pos,
                                                       std::uint32_t g) const
{
    const RegexGroupSets &sets = program_.group_sets();
    if (sets.contains(program_.begins_here(pc), g))
        return {pos, end_};
    if (pos < end_ && sets.contains(program_.begins_ahead(pc), g))
        return {pos + 1, end_};
    return {npos, npos};
}

inline bool RegexPathSearch::promising(std::uint32_t pc, std::size_t pos) const
{
    // The first group in which the best this thread can reach differs from the best match:
    // among the groups in which the thread differs from the best match so far,
    std::uint32_t first = none;
    bool better = false;
    for (std::uint32_t g = differ_.next(0); g != none; g = differ_.next(g + 1)) {
        const Key reachable = bound(pc, pos, g);
        const Key got = key(best_[g]);
        if (!(reachable == got)) {
            first = g;
            better = reachable.better(got);
            break;
        }
    }
    // or among the groups that neither has begun, which the thread can still match.
    const std::uint32_t unmatched = unmatched_.next(0);
    if (unmatched < first) {
        const RegexGroupSets &sets = program_.group_sets();
        const RegexGroupSets::Set reach =
            pos < end_ ? program_.begins_ahead(pc) : program_.begins_here(pc);
        for (std::uint32_t g = sets.first_common(reach, unmatched_.words(), unmatched, first);
             g < first; g = sets.first_common(reach, unmatched_.words(), g + 1, first)) {
            if (!differ_.contains(g))
                return true;
        }
    }
    return first != none && better;
}

inline bool RegexPathSearch::first(std::uint32_t fork, std::uint32_t a, std::uint32_t b,
                                   std::size_t pos) const
{
    std::size_t count;
    bool complete;
    const RegexProgram::Choice *choices = program_.choices(fork, count, complete);
    for (std::size_t i = 0; i < count; ++i) {
        const RegexProgram::Choice &c = choices[i];
        const Slot &slot = slots_[c.group];
        switch (c.kind) {
        case RegexProgram::Choice::Kind::consume:
            if (!slot.matched() && slot.begin != npos && pos < end_)
                return c.target;
            break;
        case RegexProgram::Choice::Kind::here:
            if (slot.begin == npos)
                return c.target;
            break;
        case RegexProgram::Choice::Kind::ahead:
            if (slot.begin == npos && pos < end_)
                return c.target;
            break;
        }
    }
    // Ties go to repeating a loop, or to the next instruction.
    const bool back = a < fork;
    return complete ? back : first_beyond(a, b, pos, back);
}

bool RegexPathSearch::first_beyond(std::uint32_t a, std::uint32_t b, std::size_t pos,
                                   bool back) const
{
    // Both stand inside the same copies of groups. They differ in the groups that they can
    // still end later or begin sooner: find the first such group.
    std::uint32_t first = none;
    if (pos < end_) {
        program_.for_each_enclosing(a, [&](std::uint32_t g) {
            const Slot &slot = slots_[g];
            if (g < first && !slot.matched() && slot.begin != npos &&
                program_.consumes_before_end(a, g) != program_.consumes_before_end(b, g))
                first = g;
        });
    }
    const RegexGroupSets &sets = program_.group_sets();
    auto differ = [&](RegexGroupSets::Set x, RegexGroupSets::Set y) {
        for (std::uint32_t g = sets.first_difference(x, y, 0, first); g < first;
             g = sets.first_difference(x, y, g + 1, first)) {
            if (slots_[g].begin == npos) {
                first = g;
                return;
            }
        }
    };
    differ(program_.begins_here(a), program_.begins_here(b));
    if (pos < end_)
        differ(program_.begins_ahead(a), program_.begins_ahead(b));
    if (first == none)
        return back;
    const Key ka = bound(a, pos, first), kb = bound(b, pos, first);
    if (ka == kb)
        return back;
    return ka.better(kb);
}

RegMatch RegexPathSearch::result() const
{
    return RegexProgram::match_of(*subject_, program_.groups(), [this](std::uint32_t g) {
        return std::pair(best_[g].begin, best_[g].end);
    });
}

// Frees the table of visits by starting a new search number, and clears it when the numbers
// come round again.
void RegexPathSearch::forget_visits()
{
    visits_ = 0;
    if (++search_ == 0) {
        std::fill(seen_.begin(), seen_.end(), At{none, 0, 0, 0});
        search_ = 1;
    }
}

bool RegexPathSearch::visit(At at)
{
    at.search = search_;
    if (2 * (visits_ + 1) > seen_.size())
        keep_live_visits(at);
    const std::size_t mask = seen_.size() - 1;
    std::size_t slot = std::size_t((at.state * 0x9E3779B97F4A7C15ull) ^
                                   (std::uint64_t(at.pos) * 0xC2B2AE3D27D4EB4Full) ^ at.pc);
    for (slot = (slot ^ slot >> 29) & mask;; slot = (slot + 1) & mask) {
        if (seen_[slot].search != search_) {
            seen_[slot] = at;
            ++visits_;
            return true;
        }
        if (seen_[slot] == at)
            return false;
    }
}

// Every change of the groups makes a new state, so a visit can only be made again by a thread
// in the state of the one followed now, at or after its position, or in that of a branch not
// tried yet that stays in its state, at or after the branch's, or by a branch that leaves its
// state at once, where it begins. The table keeps those, in a quarter of its room: the rest
// would make its size grow with the subject. Its room for 1024 leaves searches of a few
// hundred bytes nothing to drop.
void RegexPathSearch::keep_live_visits(const At &now)
{
    ++sweeps_;
    swept_ += seen_.size();
    live_.clear();
    const Branch *latest =
        staying_.empty() ? nullptr : &first_in_state(pending_[staying_.back()].state);
    for (const At &at : seen_)
        if (at.search == search_ && may_recur(at, now, latest))
            live_.push_back(at);
    std::size_t size = 1024;
    while (size < 4 * (live_.size() + 1))
        size *= 2;
    if (size == seen_.size())
        std::fill(seen_.begin(), seen_.end(), At{none, 0, 0, 0});
    else
        seen_.assign(size, At{none, 0, 0, 0});
    visits_ = 0;
    for (const At &at : live_)
        visit(at);
}

// The branches not tried yet stand in the order of their states and positions, and none is in
// a later state than the thread followed.
bool RegexPathSearch::may_recur(const At &visit, const At &now, const Branch *latest) const
{
    if (visit.state == now.state && visit.pos >= now.pos)
        return true;
    if (!pending_.empty() && visit.state <= pending_.back().state && begins_branch(visit))
        return true;
    if (!latest || visit.state > latest->state)
        return false;
    const Branch &branch = visit.state == latest->state ? *latest : first_in_state(visit.state);
    return branch.state == visit.state && branch.pos <= visit.pos;
}

// The earliest branch that stays in its state, not tried yet, in the given state or a later
// one; there is one.
const RegexPathSearch::Branch &RegexPathSearch::first_in_state(std::uint64_t state) const
{
    return pending_[*std::lower_bound(
        staying_.begin(), staying_.end(), state,
        [this](std::size_t b, std::uint64_t state) { return pending_[b].state < state; })];
}

bool RegexPathSearch::begins_branch(const At &visit) const
{
    const std::uint8_t op = program_.op(visit.pc);
    if (op != Regex::GROUP_BEGIN && op != Regex::GROUP_END)
        return false;
    auto branch = std::lower_bound(
        pending_.begin(), pending_.end(), visit, [](const Branch &b, const At &visit) {
            return b.state != visit.state ? b.state < visit.state : b.pos < visit.pos;
        });
    for (; branch != pending_.end() && branch->state == visit.state && branch->pos == visit.pos;
         ++branch)
        if (branch->pc == visit.pc)
            return true;
    return false;
}

} // namespace Qor
