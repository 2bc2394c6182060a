#ifndef QOR_STRINGS_REGEXPATHSEARCH_H_
#define QOR_STRINGS_REGEXPATHSEARCH_H_

#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"
#include "strings/regmatch.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Qor {

// Finds the groups of a match from its start by following one thread at a time, depth first,
// trying first at each fork the branch that could end with the better groups, and undoing a
// branch's changes to the groups before trying the next. A branch is dropped only when even
// the best groups it could still reach do not beat the best match found (each group beginning
// as early and ending as late as the code ahead allows), or when the same thread stood at the
// same instruction and position before; of those visits, only the ones that a thread to come
// may make again are kept, so that the memory of a search need not grow with its subject.
// Ordinary matches take a few steps per byte; where the steps exceed a limit the search gives
// up and the DFAs take over. One search runs at a time; the memory of one is kept for the next.
class RegexPathSearch {
public:
    enum class Outcome { none, found, too_hard };

    explicit RegexPathSearch(const RegexProgram &program);

    // The best match in subject that begins at begin and ends at end, or with end npos the
    // longest, in at most step_limit steps.
    Outcome run(const std::string &subject, std::size_t begin, std::size_t end,
                std::size_t step_limit, RegMatch &match);

    // The bytes of memory kept.
    std::size_t memory() const;
    // The steps the last run took, and the times it made room in its table of visits.
    std::size_t steps() const { return steps_; }
    std::size_t sweeps() const { return sweeps_; }
    // What the last run cost, in steps: each entry of the table of visits looked at to make
    // room costs about as much as a step, and on long subjects as many again as the steps.
    std::size_t work() const { return steps_ + swept_; }

private:
    static constexpr std::size_t npos = std::string::npos;
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    // One group: begin is npos until the group begins, end is npos until it has matched.
    struct Slot {
        std::size_t begin = npos;
        std::size_t end = npos;
        bool matched() const { return end != npos; }
        bool operator==(const Slot &) const = default;
    };

    // A branch not tried yet: where, and how much of the undo log is still its own.
    struct Branch {
        std::uint32_t pc;
        std::size_t pos;
        std::size_t undo;
        std::uint64_t state;
    };

    // A thread in a state of its groups at an instruction and position, recorded in a search:
    // entries of earlier searches are free.
    struct At {
        std::uint64_t state;
        std::size_t pos;
        std::uint32_t pc;
        std::uint32_t search;
        bool operator==(const At &) const = default;
    };
    // Adds a branch not tried yet.
    void add_branch(const Branch &branch);
    // Records a visit in this search; false when there was one before.
    bool visit(At at);
    void forget_visits();
    // Makes room for the visit now, keeping only those that threads to come may make again.
    void keep_live_visits(const At &now);
    // latest: the earliest branch not tried yet in the latest state of any; null for none.
    bool may_recur(const At &visit, const At &now, const Branch *latest) const;
    const Branch &first_in_state(std::uint64_t state) const;
    // Whether a branch not tried yet begins at the visit.
    bool begins_branch(const At &visit) const;

    struct Undo {
        std::uint32_t group;
        Slot slot;
    };

    // How good a group is: lower is better. Unmatched is worst; then the earlier begin, then
    // the later end.
    struct Key {
        std::size_t begin;
        std::size_t end;
        bool operator==(const Key &) const = default;
        bool better(const Key &other) const
        {
            return begin != other.begin ? begin < other.begin : end > other.end;
        }
    };

    void follow(std::uint32_t pc, std::size_t pos);
    bool fails_now(std::uint32_t pc, std::size_t pos) const;
    void set(std::uint32_t g, const Slot &slot);
    void undo_to(std::size_t mark);
    void offer();
    // Whether the thread at pc could still end with better groups than the best match.
    bool promising(std::uint32_t pc, std::size_t pos) const;
    // Whether the branch of the fork to a (its target) should be tried before the one to b.
    bool first(std::uint32_t fork, std::uint32_t a, std::uint32_t b, std::size_t pos) const;
    // The same where the choices the program keeps do not decide.
    bool first_beyond(std::uint32_t a, std::uint32_t b, std::size_t pos, bool back) const;
    // The best that group g can still become from pc.
    Key bound(std::uint32_t pc, std::size_t pos, std::uint32_t g) const;
    // The same for a group that has not begun.
    Key bound_of_unbegun(std::uint32_t pc, std::size_t pos, std::uint32_t g) const;
    static Key key(const Slot &slot);
    // Records whether slots_ and best_ differ in group g.
    void mark_difference(std::uint32_t g) { differ_.assign(g, !(slots_[g] == best_[g])); }
    RegMatch result() const;

    const RegexProgram &program_;
    const std::string *subject_ = nullptr;
    std::size_t step_limit_ = 0;
    std::size_t steps_ = 0;
    std::size_t sweeps_ = 0;
    std::size_t swept_ = 0;
    std::size_t end_ = 0;
    bool end_known_ = false;

    // The groups of the thread followed, and the changes that branches will undo.
    std::vector<Slot> slots_;
    std::vector<Undo> undo_;
    // Each change of the groups makes a new state: a thread at an instruction and position in
    // a state seen there before has nothing new to try.
    std::uint64_t state_ = 0;
    std::uint64_t next_state_ = 1;
    // An open hash table of the visits of this search, whose number marks its entries, and
    // room for those kept when it fills.
    std::vector<At> seen_;
    std::uint32_t search_ = 0;
    std::size_t visits_ = 0;
    std::vector<At> live_;
    std::vector<Branch> pending_;
    // The branches not tried yet that do not leave their state at once, by their index.
    std::vector<std::size_t> staying_;

    bool found_ = false;
    std::vector<Slot> best_;
    // A set of groups that finds its next member in a few steps however many groups there are:
    // a bit per group, and a bit per word of those that is set where the word is not zero.
    class GroupBits {
    public:
        // Makes the set empty, for groups below count.
        void reset(std::uint32_t count);
        bool contains(std::uint32_t g) const { return words_[g >> 6] >> (g & 63) & 1; }
        void assign(std::uint32_t g, bool member)
        {
            const std::uint64_t bit = std::uint64_t(1) << (g & 63);
            std::uint64_t &word = words_[g >> 6];
            word = member ? word | bit : word & ~bit;
            const std::uint64_t word_bit = std::uint64_t(1) << (g >> 6 & 63);
            std::uint64_t &summary = summary_[g >> 12];
            summary = word ? summary | word_bit : summary & ~word_bit;
        }
        // The first member from from on, or none.
        std::uint32_t next(std::uint32_t from) const
        {
            const std::size_t w = from >> 6;
            if (w >= words_.size())
                return none;
            const std::uint64_t word = words_[w] & ~std::uint64_t(0) << (from & 63);
            if (word)
                return std::uint32_t(w * 64 + std::size_t(std::countr_zero(word)));
            return next_word(w + 1);
        }
        std::span<const std::uint64_t> words() const { return words_; }
        std::size_t memory() const
        {
            return (words_.capacity() + summary_.capacity()) * sizeof(std::uint64_t);
        }

    private:
        // The first member in the words from w on, or none.
        std::uint32_t next_word(std::size_t w) const;

        std::vector<std::uint64_t> words_;
        std::vector<std::uint64_t> summary_;
    };
    // The groups in which slots_ and best_ differ, and those best_ did not match.
    GroupBits differ_;
    GroupBits unmatched_;
};

} // namespace Qor

#endif
