/*
 * Decides whether a walk through the program that passes no byte can lead from one place to
 * another and end every group of a given list on its way. possible() splits the question by where
 * the walk starts and ends, and a recursion over the tree of pieces answers it with counts: how
 * many whole passes of a piece are needed beyond what the walk makes anyway. Zero means none,
 * impossible that no number suffices. prepare() comes first and clears what avoid() set; both make
 * the answers kept by whole() stale through stamp_.
 */
#include "strings/regexwalks.h"

#include <utility>

#include <algorithm>

namespace Qor {

namespace {

using Count = std::uint32_t;
// As the greatest value it wins in worst() and fails tests for at most so many passes, so it needs
// no case of its own there.
constexpr Count impossible = 0xFFFFFFFF;

Count worst(Count a, Count b)
{
    return std::max(a, b);
}

Count sum(Count a, Count b)
{
    return a == impossible || b == impossible ? impossible : a + b;
}

// Passes beyond those available, at most per instance; impossible stays so.
Count beyond(Count needed, Count available)
{
    if (needed == impossible)
        return impossible;
    return needed > available ? needed - available : 0;
}

} // namespace

// The list must ascend. Of groups 2, 5 and 7, a piece with first_group 3 and end_group 7 keeps 5.
RegexWalks::Wanted RegexWalks::Wanted::within(const Piece &p) const
{
    const std::uint32_t *from = std::lower_bound(first, last, p.first_group);
    const std::uint32_t *to = std::lower_bound(from, last, p.end_group);
    return {from, to};
}

RegexWalks::RegexWalks(const RegexProgram &program)
    : program_(program)
    , avoided_(program.groups(), 0)
    , whole_stamp_(program.pieces().size(), 0)
    , whole_(program.pieces().size(), 0)
{}

void RegexWalks::prepare(RegexProgram::Context context, std::vector<char> matched)
{
    context_ = context;
    matched_ = std::move(matched);
    std::fill(avoided_.begin(), avoided_.end(), 0);
    ++stamp_;
}

void RegexWalks::avoid(std::uint32_t g, bool avoided)
{
    if (avoided_[g] != avoided) {
        avoided_[g] = avoided;
        ++stamp_;
    }
}

// ended lists, in ascending order, the groups whose ends the walk must pass. Source 0 is the start
// of the program and target none the match. The body is passed at most once, so a walk that would
// need further passes of it is not possible.
bool RegexWalks::possible(std::uint32_t source, std::uint32_t target,
                          const std::vector<std::uint32_t> &ended)
{
    // Group 0 around it all begins and ends once.
    const std::uint32_t body = program_.piece(program_.root()).children[0];
    const Wanted wanted{ended.data(), ended.data() + ended.size()};
    if (source == 0) {
        if (target == none)
            return whole(body) && (wanted.empty() || passes(body, wanted) <= 1);
        return enter(body, target, wanted) == 0;
    }
    if (target == none)
        return leave(body, source, wanted) == 0;
    return within(body, source, target, wanted);
}

// A source is the place behind a test, so one equal to a child's end belongs to that child: with
// children ending at 3 and 5, place 3 is in child 0.
std::size_t RegexWalks::child_after(const Piece &p, std::uint32_t pc) const
{
    const auto &children = p.children;
    auto it = std::partition_point(children.begin(), children.end(),
                                   [&](std::uint32_t c) { return program_.piece(c).end < pc; });
    return std::size_t(it - children.begin());
}

// A target is the place of a test itself, so a child's end is outside that child: with children
// ending at 3 and 5, place 3 is in child 1.
std::size_t RegexWalks::child_at(const Piece &p, std::uint32_t pc) const
{
    const auto &children = p.children;
    auto it = std::partition_point(children.begin(), children.end(),
                                   [&](std::uint32_t c) { return program_.piece(c).end <= pc; });
    return std::size_t(it - children.begin());
}

// Whether a walk can go through p from its begin to its end. An answer holds while its stamp
// equals stamp_, so new conditions cost one increment and no clearing.
bool RegexWalks::whole(std::uint32_t p)
{
    if (whole_stamp_[p] == stamp_)
        return whole_[p];
    const Piece &piece = program_.piece(p);
    bool result = false;
    switch (piece.kind) {
    case Piece::Kind::test:
        result = false;
        break;
    case Piece::Kind::anchor: {
        std::size_t next;
        result = program_.anchor_passes(piece.begin, context_, next);
        break;
    }
    case Piece::Kind::group:
        result = !blocked(piece) && whole(piece.children[0]);
        break;
    case Piece::Kind::sequence:
        result = std::all_of(piece.children.begin(), piece.children.end(),
                             [this](std::uint32_t c) { return whole(c); });
        break;
    case Piece::Kind::alternation:
        result = std::any_of(piece.children.begin(), piece.children.end(),
                             [this](std::uint32_t c) { return whole(c); });
        break;
    // The copies are alike, so the first answers for all.
    case Piece::Kind::repeat:
        result = piece.min == 0 || (!piece.children.empty() && whole(piece.children[0]));
        break;
    }
    whole_stamp_[p] = stamp_;
    whole_[p] = result;
    return result;
}

// Turns count passes of the body, of which available are there already, into further passes of the
// repeat, each good for max of them: count 5, available 1 and max 3 leave 4, hence (4 + 2) / 3 =
// 2. When unbounded, one pass can go round as often as needed.
RegexWalks::Count RegexWalks::repetitions(const Piece &p, Count count, Count available)
{
    const Count extra = beyond(count, available);
    if (extra == 0 || extra == impossible)
        return extra;
    return p.max == RegexProgram::unbounded ? 1 : (extra + p.max - 1) / p.max;
}

// How many whole passes of p it takes to end the wanted groups when the walk makes none of them
// anyway.
RegexWalks::Count RegexWalks::passes(std::uint32_t p, Wanted wanted)
{
    if (wanted.empty())
        return 0;
    const Piece &piece = program_.piece(p);
    switch (piece.kind) {
    case Piece::Kind::test:
    case Piece::Kind::anchor:
        return impossible;
    case Piece::Kind::group: {
        if (blocked(piece))
            return impossible;
        const Wanted inner = wanted.without(piece.group);
        Count count = passes(piece.children[0], inner);
        // Passes made for the groups inside end this one too; only without them does it need one
        // of its own.
        if (count == 0 && wanted.has(piece.group))
            count = whole(piece.children[0]) ? 1 : impossible;
        return count;
    }
    case Piece::Kind::sequence: {
        // One pass takes every child, so the neediest decides: needs of 1 and 2 are met by 2. Each
        // child must let the walk through, though.
        Count count = 0;
        for (std::uint32_t c : piece.children)
            count = worst(count, passes(c, wanted.within(program_.piece(c))));
        return count == impossible || whole(p) ? count : impossible;
    }
    case Piece::Kind::alternation: {
        // A pass takes one branch, so the needs add up: 1 and 2 take 3.
        Count count = 0;
        for (std::uint32_t c : piece.children)
            count = sum(count, passes(c, wanted.within(program_.piece(c))));
        return count;
    }
    case Piece::Kind::repeat:
        if (piece.children.empty())
            return impossible;
        return repetitions(piece, passes(piece.children[0], wanted), 0);
    }
    return impossible;
}

// The walk leaves or enters p in child k, as side says. Entering child 2, for one, passes children
// 0 and 1 once, so a group that child 0 ends in one pass costs nothing more, while a group in
// child 3 takes a further pass of the whole sequence.
RegexWalks::Count RegexWalks::sequence_through(std::uint32_t p, std::size_t k, bool entering,
                                               Side side, std::uint32_t pc, Wanted wanted)
{
    const Piece &piece = program_.piece(p);
    Count count = 0;
    for (std::size_t j = 0; j < piece.children.size(); ++j) {
        const std::uint32_t c = piece.children[j];
        const Wanted w = wanted.within(program_.piece(c));
        if (j == k) {
            count = worst(count, (this->*side)(c, pc, w));
        } else if (entering ? j < k : j > k) {
            // The walk passes these children once, on its way in or out.
            if (!whole(c))
                return impossible;
            count = worst(count, beyond(passes(c, w), 1));
        } else {
            count = worst(count, passes(c, w));
        }
    }
    // Only further passes have to get through the whole sequence; with none needed it need not be
    // passable.
    return count == impossible || count == 0 || whole(p) ? count : impossible;
}

RegexWalks::Count RegexWalks::alternation_through(std::uint32_t p, std::size_t k, Side side,
                                                  std::uint32_t pc, Wanted wanted)
{
    const Piece &piece = program_.piece(p);
    Count count = 0;
    for (std::size_t j = 0; j < piece.children.size(); ++j) {
        const std::uint32_t c = piece.children[j];
        const Wanted w = wanted.within(program_.piece(c));
        count = sum(count, j == k ? (this->*side)(c, pc, w) : passes(c, w));
    }
    return count;
}

// The whole passes of p needed beyond the way out of it from s.
RegexWalks::Count RegexWalks::leave(std::uint32_t p, std::uint32_t s, Wanted wanted)
{
    const Piece &piece = program_.piece(p);
    switch (piece.kind) {
    case Piece::Kind::test:
        return wanted.empty() ? 0 : impossible;
    case Piece::Kind::anchor:
        return impossible;
    case Piece::Kind::group:
        if (blocked(piece))
            return impossible;
        // The way out passes the group's end, so the group itself is no longer wanted.
        return leave(piece.children[0], s, wanted.without(piece.group));
    case Piece::Kind::sequence:
        return sequence_through(p, child_after(piece, s), false, &RegexWalks::leave, s, wanted);
    case Piece::Kind::alternation:
        return alternation_through(p, child_after(piece, s), &RegexWalks::leave, s, wanted);
    case Piece::Kind::repeat: {
        const std::size_t i = child_after(piece, s);
        const Count count = leave(piece.children[i], s, wanted);
        const std::size_t copies = piece.children.size();
        if (piece.max == RegexProgram::unbounded) {
            // The copies after i, then as many more of the last as wanted.
            if (i + 1 < copies && !whole(piece.children[i]))
                return impossible;
            return count == impossible ? impossible : 0;
        }
        if (i + 1 < piece.min && !whole(piece.children[i]))
            return impossible;
        // The copies behind i serve as passes: leaving copy 1 of copies 0 to 3 with a count of 3
        // leaves 3 - 2 = 1 for a further pass of the repeat.
        return repetitions(piece, count, Count(copies - i - 1));
    }
    }
    return impossible;
}

// The whole passes of p needed besides the way into it as far as t.
RegexWalks::Count RegexWalks::enter(std::uint32_t p, std::uint32_t t, Wanted wanted)
{
    const Piece &piece = program_.piece(p);
    switch (piece.kind) {
    case Piece::Kind::test:
        return wanted.empty() ? 0 : impossible;
    case Piece::Kind::anchor:
        return impossible;
    case Piece::Kind::group: {
        // The way in does not reach the group's end, so being blocked matters only once a whole
        // pass is needed.
        Count count = enter(piece.children[0], t, wanted.without(piece.group));
        if (count == 0 && wanted.has(piece.group))
            count = 1;
        // Whole passes of the group end it.
        if (count != 0 && count != impossible && (blocked(piece) || !whole(piece.children[0])))
            return impossible;
        return count;
    }
    case Piece::Kind::sequence:
        return sequence_through(p, child_at(piece, t), true, &RegexWalks::enter, t, wanted);
    case Piece::Kind::alternation:
        return alternation_through(p, child_at(piece, t), &RegexWalks::enter, t, wanted);
    case Piece::Kind::repeat: {
        const std::size_t j = child_at(piece, t);
        const Count count = enter(piece.children[j], t, wanted);
        // The copies before j are passed whole.
        if (j > 0 && !whole(piece.children[j]))
            return impossible;
        // The last copy of an unbounded repeat can be gone round before t, so any possible count
        // is met.
        const bool loop = piece.max == RegexProgram::unbounded;
        if (loop && j + 1 == piece.children.size())
            return count == impossible ? impossible : 0;
        return repetitions(piece, count, Count(j));
    }
    }
    return impossible;
}

// The needs of a walk that leaves ps from s and then enters pt as far as t. The two are one piece
// or copies of one, so their children correspond by index and hold the same groups.
RegexWalks::Count RegexWalks::leave_enter(std::uint32_t ps, std::uint32_t pt, std::uint32_t s,
                                          std::uint32_t t, Wanted wanted)
{
    const Piece &from = program_.piece(ps);
    const Piece &to = program_.piece(pt);
    switch (from.kind) {
    case Piece::Kind::test:
        return wanted.empty() ? 0 : impossible;
    case Piece::Kind::anchor:
        return impossible;
    case Piece::Kind::group:
        if (blocked(from))
            return impossible;
        return leave_enter(from.children[0], to.children[0], s, t, wanted.without(from.group));
    case Piece::Kind::sequence: {
        const std::size_t a = child_after(from, s), b = child_at(to, t);
        Count count = 0;
        for (std::size_t j = 0; j < from.children.size(); ++j) {
            const std::uint32_t cs = from.children[j], ct = to.children[j];
            const Wanted w = wanted.within(program_.piece(cs));
            // Whole passes that the walks make anyway: after the leaving one, before the
            // entering one.
            const Count fixed = Count(j > a) + Count(j < b);
            if (fixed > 0 && !whole(cs))
                return impossible;
            Count needed;
            if (j == a && j == b)
                needed = leave_enter(cs, ct, s, t, w);
            else if (j == a)
                needed = leave(cs, s, w);
            else if (j == b)
                needed = enter(ct, t, w);
            else
                needed = passes(cs, w);
            // Leaving child 0 and entering child 2 of three passes child 1 twice and the others
            // once, so a need of 3 in child 1 leaves 1.
            count = worst(count, beyond(needed, fixed));
        }
        return count == impossible || count == 0 || whole(ps) ? count : impossible;
    }
    case Piece::Kind::alternation: {
        const std::size_t a = child_after(from, s), b = child_at(to, t);
        Count count = 0;
        for (std::size_t j = 0; j < from.children.size(); ++j) {
            const std::uint32_t cs = from.children[j], ct = to.children[j];
            const Wanted w = wanted.within(program_.piece(cs));
            Count needed;
            if (j == a && j == b)
                needed = leave_enter(cs, ct, s, t, w);
            else if (j == a)
                needed = leave(cs, s, w);
            else if (j == b)
                needed = enter(ct, t, w);
            else
                needed = passes(cs, w);
            count = sum(count, needed);
        }
        return count;
    }
    case Piece::Kind::repeat: {
        const std::size_t i = child_after(from, s), j = child_at(to, t);
        const std::size_t copies = from.children.size();
        const Count count = leave_enter(from.children[i], to.children[j], s, t, wanted);
        const bool loop = from.max == RegexProgram::unbounded;
        // The whole copies that the walk cannot avoid: after i those up to min, or up to the last
        // of an unbounded repeat, and all those before j.
        const std::size_t mandatory =
            (loop ? copies - 1 - i : (from.min > i + 1 ? from.min - i - 1 : 0)) + j;
        if (mandatory > 0 && !whole(from.children[i]))
            return impossible;
        if (loop)
            return count == impossible ? impossible : 0;
        return repetitions(from, count, Count(copies - i - 1 + j));
    }
    }
    return impossible;
}

// Whether a walk from s to t that stays inside p can end the wanted groups. No further pass of p
// can make up for what is missing, so the counts of its children must be met on the way.
bool RegexWalks::within(std::uint32_t p, std::uint32_t s, std::uint32_t t, Wanted wanted)
{
    const Piece &piece = program_.piece(p);
    switch (piece.kind) {
    case Piece::Kind::test:
    case Piece::Kind::anchor:
        return false;
    case Piece::Kind::group:
        // Staying within, the walk passes no GROUP_END of this copy.
        return !wanted.has(piece.group) && within(piece.children[0], s, t, wanted);
    case Piece::Kind::sequence: {
        const std::size_t a = child_after(piece, s), b = child_at(piece, t);
        if (a > b)
            return false;
        for (std::size_t j = 0; j < piece.children.size(); ++j) {
            const std::uint32_t c = piece.children[j];
            const Wanted w = wanted.within(program_.piece(c));
            // The walk does not touch the children outside a to b, so nothing may be wanted there.
            if (j < a || j > b) {
                if (!w.empty())
                    return false;
            } else if (a == b) {
                if (!within(c, s, t, w))
                    return false;
            } else if (j == a) {
                if (leave(c, s, w) != 0)
                    return false;
            } else if (j == b) {
                if (enter(c, t, w) != 0)
                    return false;
            } else if (!whole(c) || passes(c, w) > 1) {
                return false;
            }
        }
        return true;
    }
    case Piece::Kind::alternation: {
        const std::size_t a = child_after(piece, s), b = child_at(piece, t);
        if (a != b)
            return false;
        for (std::size_t j = 0; j < piece.children.size(); ++j) {
            const Wanted w = wanted.within(program_.piece(piece.children[j]));
            if (j != a && !w.empty())
                return false;
        }
        return within(piece.children[a], s, t, wanted.within(program_.piece(piece.children[a])));
    }
    case Piece::Kind::repeat: {
        const std::size_t i = child_after(piece, s), j = child_at(piece, t);
        const std::size_t copies = piece.children.size();
        const bool loop = piece.max == RegexProgram::unbounded;
        // Only the last copy of an unbounded repeat leads back, and only to itself.
        if (i > j)
            return false;
        if (i == j) {
            if (within(piece.children[i], s, t, wanted))
                return true;
            // Around the loop: out of the body and back in.
            return loop && i + 1 == copies &&
                   leave_enter(piece.children[i], piece.children[i], s, t, wanted) != impossible;
        }
        if (j - i - 1 > 0 && !whole(piece.children[i]))
            return false;
        const Count count = leave_enter(piece.children[i], piece.children[j], s, t, wanted);
        if (count == impossible)
            return false;
        // Between copies i and j lie j - i - 1 whole ones: from copy 0 to copy 3 a count of 2 is
        // met and 3 is not, unless copy 3 can be gone round.
        return (loop && j + 1 == copies) || count <= j - i - 1;
    }
    }
    return false;
}

} // namespace Qor
