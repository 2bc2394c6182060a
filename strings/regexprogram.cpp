/*
 * Reads the byte code of a pattern once, on construction, and derives the tables that the matching
 * automata look up later. One walk lists the instructions and the group copies around each of
 * them; two fixed points over that list then tell which groups a thread can still begin and where
 * a copy can still consume a byte. The choices kept at each fork compare those results for its two
 * branches. Byte classes, join marks and the possible first bytes come from the code alone, and
 * next_start uses the last of these to skip hopeless starts.
 */
#include "strings/regexprogram.h"

#include "strings/regex.h"

#include <utility>

#include <algorithm>

namespace Qor {

RegexProgram::RegexProgram(std::string code, std::uint32_t groups, std::vector<Piece> pieces)
    : code_(std::move(code))
    , groups_(groups)
    , pieces_(std::move(pieces))
    , group_sets_(groups, true)
{
    // The order matters: find_copies fills instructions_, copies_ and innermost_, which the two
    // fixed points and find_choices read, and find_choices also needs the results of both fixed
    // points. The other three steps read only the code.
    find_copies();
    find_joins();
    find_reachable_groups();
    find_consuming_copies();
    find_choices();
    split_classes();
    find_first_bytes();
}

// Climbs from the innermost copy through the parents, so a call costs at most the nesting depth.
bool RegexProgram::inside(std::size_t pc, std::uint32_t g) const
{
    for (std::uint32_t c = innermost_[pc]; c != none; c = copies_[c].parent)
        if (copies_[c].group == g)
            return true;
    return false;
}

void RegexProgram::find_copies()
{
    innermost_.assign(code_.size() + 1, none);
    std::vector<std::uint32_t> open;
    // An invalid opcode has length 0 and would hold this walk in place, so the code must contain
    // valid ones only. NEGATE has length 1, so the test after it is listed as an instruction of
    // its own.
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        instructions_.push_back(std::uint32_t(pc));
        const std::uint32_t around = open.empty() ? none : open.back();
        switch (op(pc)) {
        case Regex::GROUP_BEGIN:
            // A GROUP_BEGIN belongs to the copy around it, not to the one it opens, because a
            // thread standing there has not begun the group yet.
            innermost_[pc] = around;
            open.push_back(static_cast<std::uint32_t>(copies_.size()));
            copies_.push_back({operand(pc), static_cast<std::uint32_t>(pc), 0, around});
            break;
        case Regex::GROUP_END:
            // around was taken before the pop, so a GROUP_END still counts as inside its own copy.
            // Groups must be balanced, since around indexes copies_ here.
            innermost_[pc] = around;
            copies_[around].end = static_cast<std::uint32_t>(pc);
            open.pop_back();
            break;
        default:
            innermost_[pc] = around;
        }
    }
}

// The innermost copy of g around pc decides. Its table is indexed from its GROUP_BEGIN, and a pc
// outside every copy of g gives false.
bool RegexProgram::consumes_before_end_of(std::size_t pc, std::uint32_t g) const
{
    for (std::uint32_t c = innermost_[pc]; c != none; c = copies_[c].parent)
        if (copies_[c].group == g)
            return consuming_[c][pc - copies_[c].begin];
    return false;
}

// Propagates backwards until nothing changes: loops need as many rounds as they nest.
void RegexProgram::find_reachable_groups()
{
    // The extra entry past the code stays empty, so an instruction that leads to the very end can
    // be looked up like any other.
    begins_ahead_.assign(code_.size() + 1, RegexGroupSets::empty);
    begins_here_.assign(code_.size() + 1, RegexGroupSets::empty);
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = instructions_.rbegin(); it != instructions_.rend(); ++it) {
            const std::size_t pc = *it;
            const Byte o = op(pc);
            RegexGroupSets::Set ahead = RegexGroupSets::empty, here = RegexGroupSets::empty;
            // Consuming a byte keeps what lies ahead but cuts off what can begin here. For a(b),
            // the test for a has group 1 in its ahead set and an empty here set, while the
            // GROUP_BEGIN of group 1 has it in both.
            auto from = [&](std::size_t next, bool consuming) {
                ahead = group_sets_.unite(ahead, group_sets_, begins_ahead_[next]);
                if (!consuming)
                    here = group_sets_.unite(here, group_sets_, begins_here_[next]);
            };
            if (o == Regex::JUMP) {
                from(jump_target(pc), false);
            } else if (o == Regex::ND_JUMP) {
                from(jump_target(pc), false);
                from(pc + jump_size, false);
            } else if (o == Regex::GROUP_END && operand(pc) == 0) {
                // The end of the match.
            } else if (consumes(pc)) {
                const std::size_t test = pc + (o == Regex::NEGATE);
                from(test + instruction_length(op(test)), true);
            } else {
                // A NEGATE that gets here stands before an anchor; both are one byte long, so 1 +
                // 1 leads just past the anchor.
                from(pc + instruction_length(o) + (o == Regex::NEGATE), false);
                if (o == Regex::GROUP_BEGIN) {
                    ahead = group_sets_.insert(ahead, operand(pc));
                    here = group_sets_.insert(here, operand(pc));
                }
            }
            // The rounds end only because equal sets compare equal as handles.
            if (ahead != begins_ahead_[pc] || here != begins_here_[pc]) {
                begins_ahead_[pc] = ahead;
                begins_here_[pc] = here;
                changed = true;
            }
        }
    }
}

void RegexProgram::find_consuming_copies()
{
    consuming_.resize(copies_.size());
    // The copy of group 0 around everything; indices past the copy are false.
    root_copy_ = copies_.empty() ? 0 : std::uint32_t(copies_.size() - 1);
    for (std::size_t c = 0; c < copies_.size(); ++c)
        if (copies_[c].group == 0)
            root_copy_ = std::uint32_t(c);
    for (std::size_t c = 0; c < copies_.size(); ++c) {
        const Copy &copy = copies_[c];
        std::vector<bool> &can = consuming_[c];
        can.assign(copy.end - copy.begin + 1, false);
        // Within the copy, up to its GROUP_END, which ends it.
        auto at = [&](std::size_t pc) {
            // Leaving the copy, reaching its GROUP_END or jumping back to its GROUP_BEGIN counts
            // as unable to consume, as the copy is over by then.
            return pc > copy.begin && pc < copy.end && can[pc - copy.begin];
        };
        // The bounds shut out the copy's own GROUP_BEGIN and GROUP_END, whose entries therefore
        // stay false.
        const auto first = std::upper_bound(instructions_.begin(), instructions_.end(), copy.begin);
        const auto last = std::lower_bound(first, instructions_.end(), copy.end);
        for (bool changed = true; changed;) {
            changed = false;
            for (auto it = last; it != first;) {
                const std::size_t pc = *--it;
                const Byte o = op(pc);
                bool result = false;
                if (o == Regex::JUMP)
                    result = at(jump_target(pc));
                else if (o == Regex::ND_JUMP)
                    result = at(jump_target(pc)) || at(pc + jump_size);
                else if (consumes(pc))
                    result = true;
                else
                    result = at(pc + instruction_length(o) + (o == Regex::NEGATE));
                // Entries only turn from false to true, so the rounds must come to an end.
                if (result && !can[pc - copy.begin]) {
                    can[pc - copy.begin] = true;
                    changed = true;
                }
            }
        }
    }
    // consumes_before_end indexes this table by pc itself for group 0, so it must cover the whole
    // code; what lies past the GROUP_END reads false.
    if (!consuming_.empty())
        consuming_[root_copy_].resize(code_.size() + 1, false);
}

void RegexProgram::find_choices()
{
    // Enough to decide at most forks; the rest is worked out when needed.
    constexpr std::size_t kept = 8;
    fork_of_.assign(code_.size() + 1, 0);
    // Entry 0 is an empty, complete fork shared by each pc that is not an ND_JUMP.
    forks_.assign(1, Fork());
    for (std::uint32_t pc : instructions_) {
        if (op(pc) != Regex::ND_JUMP)
            continue;
        const std::size_t a = jump_target(pc), b = pc + jump_size;
        std::vector<Choice> found;
        for (std::uint32_t c = innermost_[a]; c != none; c = copies_[c].parent) {
            const std::uint32_t g = copies_[c].group;
            // Where both branches can consume, or neither can, the group does not favour one. A
            // branch that has left the copies of g counts as unable to.
            const bool ca = consumes_before_end(a, g), cb = consumes_before_end(b, g);
            if (ca != cb)
                found.push_back({g, Choice::Kind::consume, ca});
        }
        const RegexGroupSets &sets = group_sets_;
        const RegexGroupSets::Set ha = begins_here_[a], hb = begins_here_[b];
        const RegexGroupSets::Set aa = begins_ahead_[a], ab = begins_ahead_[b];
        // The caps of 32 and 64 bound the work with many groups. A search cut short has found more
        // than kept, so its fork is never marked complete.
        for (std::uint32_t g = sets.first_difference(ha, hb, 0, groups_);
             g < groups_ && found.size() < 4 * kept;
             g = sets.first_difference(ha, hb, g + 1, groups_))
            found.push_back({g, Choice::Kind::here, sets.contains(ha, g)});
        for (std::uint32_t g = sets.first_difference(aa, ab, 0, groups_);
             g < groups_ && found.size() < 8 * kept;
             g = sets.first_difference(aa, ab, g + 1, groups_))
            found.push_back({g, Choice::Kind::ahead, sets.contains(aa, g)});
        // By group; a group that both begin without consuming is no choice of reach.
        std::stable_sort(found.begin(), found.end(),
                         [](const Choice &x, const Choice &y) { return x.group < y.group; });
        // The sort is stable, so choices of the same group stay in the order found: consume, here,
        // ahead.
        Fork fork;
        fork.first = std::uint32_t(choices_.size());
        // With 8 found, all are stored and complete is true; with 11, the first 8 are stored and
        // complete is false.
        fork.complete = found.size() <= kept;
        fork.count = std::uint32_t(std::min(found.size(), kept));
        choices_.insert(choices_.end(), found.begin(), found.begin() + fork.count);
        fork_of_[pc] = std::uint32_t(forks_.size());
        forks_.push_back(fork);
    }
}

void RegexProgram::find_joins()
{
    join_.assign(code_.size() + 1, false);
    meeting_.assign(code_.size() + 1, false);
    std::vector<bool> jumped_to(code_.size() + 1, false);
    join_[0] = true;
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        // NEGATE marks nothing itself: the test after it comes up next and marks the place past
        // both.
        const Byte o = op(pc);
        if (o == Regex::JUMP || o == Regex::ND_JUMP) {
            const std::size_t target = jump_target(pc);
            join_[target] = true;
            // One forward jump to a target makes it a join only; a second jump there, or one from
            // further on, makes it a meeting.
            if (target <= pc || jumped_to[target])
                meeting_[target] = true;
            jumped_to[target] = true;
        } else if (o != Regex::NEGATE && consumes(pc))
            join_[pc + instruction_length(o)] = true;
    }
}

void RegexProgram::split_classes()
{
    class_of_.fill(0);
    classes_ = 1;
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        const Byte o = op(pc);
        // MATCH_ANY passes every byte and NEGATE merely swaps pass and fail, so neither can split
        // a class.
        if (o != Regex::MATCH_CHAR && o != Regex::MATCH_RANGE && o != Regex::MATCH_MASK)
            continue;
        std::array<int, 512> renumber;
        renumber.fill(-1);
        unsigned count = 0;
        for (unsigned b = 0; b < 256; ++b) {
            // Old class and test result together form the key of the new class. Starting from one
            // class, the range 0-9 gives 0 to other bytes and 1 to digits; a test for 5 then has
            // keys 0, 2 and 3, which become classes 0, 1 and 2. At most 256 classes arise, so 512
            // keys suffice and ids fit a Byte.
            int &id = renumber[class_of_[b] * 2 + passes(code_, pc, Byte(b))];
            if (id < 0)
                id = int(count++);
            class_of_[b] = Byte(id);
        }
        classes_ = count;
    }
    // Counting down lets the lowest byte of each class be written last and stay.
    for (unsigned b = 256; b-- > 0;)
        representative_[class_of_[b]] = Byte(b);
}

// The bytes a match can begin with: all of them where a match may consume none or the code is
// too involved to tell.
void RegexProgram::find_first_bytes()
{
    std::vector<bool> seen(code_.size() + 1);
    std::vector<std::size_t> pending = {0};
    bool all = false, empty_at_start = false;
    while (!pending.empty()) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (pc >= code_.size() || seen[pc])
            continue;
        seen[pc] = true;
        const Byte o = op(pc);
        switch (o) {
        case Regex::JUMP:
            pending.push_back(jump_target(pc));
            break;
        case Regex::ND_JUMP:
            pending.push_back(jump_target(pc));
            pending.push_back(pc + jump_size);
            break;
        case Regex::GROUP_END:
            // The end of group 0 was reached without consuming, so a match may be empty and no
            // byte can rule a start out.
            if (operand(pc) == 0) {
                all = true;
                break;
            }
            [[fallthrough]];
        case Regex::GROUP_BEGIN:
        case Regex::MATCH_BEGIN:
        case Regex::MATCH_END:
            // Anchors only rule threads out: what follows them is still needed.
            pending.push_back(pc + instruction_length(o));
            break;
        case Regex::MATCH_CHAR:
            first_bytes_.set(Byte(code_[pc + 1]));
            break;
        case Regex::MATCH_RANGE:
            // c is wider than a Byte, so a range that ends at 255 still ends the loop.
            for (unsigned c = op(pc + 1); c <= op(pc + 2); ++c)
                first_bytes_.set(c);
            break;
        case Regex::MATCH_MASK:
            for (unsigned c = 0; c < 256; ++c)
                if (passes(code_, pc, Byte(c)))
                    first_bytes_.set(c);
            break;
        default: // MATCH_ANY, NEGATE
            all = true;
        }
    }
    if (all)
        first_bytes_.set();

    // At the start of a subject: does group 0 end before any byte is consumed?
    seen.assign(code_.size() + 1, false);
    pending = {0};
    // At the start but not at the end, as in a non-empty subject: ^ passes here and $ does not, so
    // ^$ is not counted as matching empty.
    const Context start{true, false};
    while (!pending.empty() && !empty_at_start) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (pc >= code_.size() || seen[pc])
            continue;
        seen[pc] = true;
        const Byte o = op(pc);
        std::size_t next;
        if (o == Regex::JUMP) {
            pending.push_back(jump_target(pc));
        } else if (o == Regex::ND_JUMP) {
            pending.push_back(jump_target(pc));
            pending.push_back(pc + jump_size);
        } else if (o == Regex::GROUP_END && operand(pc) == 0) {
            empty_at_start = true;
        } else if (o == Regex::GROUP_BEGIN || o == Regex::GROUP_END) {
            // Group instructions are as long as jumps, three bytes.
            pending.push_back(pc + jump_size);
        } else if (!consumes(pc) && anchor_passes(pc, start, next)) {
            pending.push_back(next);
        }
    }
    matches_empty_at_start_ = empty_at_start;

    if (code_.size() > jump_size) {
        // Looks only at the instruction after the opening GROUP_BEGIN. An anchor behind a fork or
        // an inner group leaves anchored_ false, and next_start then goes by the first bytes.
        anchored_ = op(jump_size) == Regex::MATCH_BEGIN;
        if (op(jump_size) == Regex::MATCH_CHAR)
            first_byte_ = op(jump_size + 1);
    }
}

std::size_t RegexProgram::next_start(const std::string &subject, std::size_t pos) const
{
    if (anchored_)
        return pos == 0 && !subject.empty() ? 0 : npos;
    // first_byte_ is -1 when unset; a real byte was read as unsigned, so even 255 passes this
    // test.
    if (first_byte_ >= 0)
        return subject.find(char(first_byte_), pos);
    // With all bytes possible the scan would stop at once, so it is skipped.
    if (!first_bytes_.all())
        while (pos < subject.size() && !first_bytes_[Byte(subject[pos])])
            ++pos;
    return pos < subject.size() ? pos : npos;
}

} // namespace Qor
