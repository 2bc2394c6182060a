#ifndef QOR_STRINGS_REGEXWALKS_H_
#define QOR_STRINGS_REGEXWALKS_H_

#include "strings/regexprogram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qor {

// Tells whether a thread can walk, within one position of the subject, from where it stands to
// a test (or to the end of group 0) ending every group of a given set and none of another. A
// walk there only passes instructions that consume nothing, so it is a path through the pieces
// of the code: it leaves the pieces around its start, passes whole pieces that match the empty
// string, and enters the pieces around its end; repetitions let it pass copies of a piece
// several times, and the groups ended are the union over all of them. Counting, for each
// piece, how many whole passes the groups wanted from it need answers the question in time
// linear in the pieces, however many walks there are.
class RegexWalks {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    explicit RegexWalks(const RegexProgram &program);

    // Starts the questions about walks of one thread: matched tells for each group whether the
    // thread has matched it (ending it again changes nothing), the groups to avoid are none.
    void prepare(RegexProgram::Context context, std::vector<char> matched);

    // Groups whose GROUP_END a walk must not pass, on top of the matched ones.
    void avoid(std::uint32_t g, bool avoided);

    // Whether a walk from source (the pc just past a test, or 0 for a thread that starts at
    // this position) to target (a test, or none for the end of group 0) can pass the
    // GROUP_END of every group of ended, a sorted list, and of no avoided group.
    bool possible(std::uint32_t source, std::uint32_t target,
                  const std::vector<std::uint32_t> &ended);

private:
    using Count = std::uint32_t;
    static constexpr Count impossible = 0xFFFFFFFF;
    using Piece = RegexProgram::Piece;

    // A sorted run of groups that a walk must end.
    struct Wanted {
        const std::uint32_t *first;
        const std::uint32_t *last;
        bool empty() const { return first == last; }
        bool has(std::uint32_t g) const { return first != last && *first == g; }
        // The wanted groups within piece p.
        Wanted within(const Piece &p) const;
        // Without g, which is the first if wanted at all.
        Wanted without(std::uint32_t g) const { return has(g) ? Wanted{first + 1, last} : *this; }
    };

    bool effective(std::uint32_t g) const { return !matched_[g]; }
    bool blocked(const Piece &p) const { return effective(p.group) && avoided_[p.group]; }
    // The child of p holding a pc just past a test, or holding a test.
    std::size_t child_after(const Piece &p, std::uint32_t pc) const;
    std::size_t child_at(const Piece &p, std::uint32_t pc) const;

    // Whether p can be passed whole.
    bool whole(std::uint32_t p);
    // How many whole passes of p end the wanted groups.
    Count passes(std::uint32_t p, Wanted wanted);
    // How many whole passes of p a walk leaving p from s needs beside.
    Count leave(std::uint32_t p, std::uint32_t s, Wanted wanted);
    // The same for a walk entering p and going to t.
    Count enter(std::uint32_t p, std::uint32_t t, Wanted wanted);
    // leave or enter for a sequence or alternation p, through its child k at pc; a walk that
    // enters passes the children before k once whole, one that leaves those after k.
    using Side = Count (RegexWalks::*)(std::uint32_t, std::uint32_t, Wanted);
    Count sequence_through(std::uint32_t p, std::size_t k, bool entering, Side side,
                           std::uint32_t pc, Wanted wanted);
    Count alternation_through(std::uint32_t p, std::size_t k, Side side, std::uint32_t pc,
                              Wanted wanted);
    // The same for a walk leaving ps (from s) and one entering pt (to t), two copies of a piece.
    Count leave_enter(std::uint32_t ps, std::uint32_t pt, std::uint32_t s, std::uint32_t t,
                      Wanted wanted);
    // Whether a walk from s to t, both within p, can stay within p.
    bool within(std::uint32_t p, std::uint32_t s, std::uint32_t t, Wanted wanted);
    // How many whole passes of a repetition give count passes of its atom.
    static Count repetitions(const Piece &p, Count count, Count available);

    const RegexProgram &program_;
    RegexProgram::Context context_;
    std::vector<char> matched_;
    std::vector<char> avoided_;
    // whole() remembered until the avoided groups change: stamp per piece, and the answer.
    std::vector<std::uint32_t> whole_stamp_;
    std::vector<char> whole_;
    std::uint32_t stamp_ = 1;
};

} // namespace Qor

#endif
