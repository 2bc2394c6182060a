#ifndef QOR_STRINGS_REGEXCLOSURE_H_
#define QOR_STRINGS_REGEXCLOSURE_H_

#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"
#include "strings/regexwalks.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Qor {

// Runs threads on from one position of the subject to the tests that consume its byte, and to
// the end of group 0, choosing for each test the thread whose groups will be best.
//
// Groups compare group by group: a group that matched beats one that did not, then the earlier
// begin, then the later end. Between positions the threads stand in that order with, for each
// two neighbours, the first group in which they differ; every offset they hold lies before the
// current position. Two threads at one instruction then keep their order whatever follows, so
// one thread per test suffices.
//
// Within the position a walk only begins and ends groups here, and which walk is best can
// depend on what follows: a group ended here (empty, or ending here) ties with the same group
// ended later in the position but loses to it staying open. Walks are therefore explored as
// the changes they made so far; one is dropped only where another, from a thread at least as
// good, is at least as good whatever follows: the same changes in the groups that decide
// between their threads, or a first difference that no later instruction can undo.
//
// Nothing here depends on offsets, only on the threads' instructions, their order and which
// groups they have matched, so a DFA can keep the outcome for every later use.
class RegexClosure {
public:
    using Set = RegexGroupSets::Set;
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    // The threads a closure starts from, best first.
    class Sources {
    public:
        virtual ~Sources() = default;
        virtual std::size_t size() const = 0;
        virtual std::uint32_t pc(std::size_t i) const = 0;
        // The first group in which thread i and thread i + 1 differ; none where they are alike.
        virtual std::uint32_t difference(std::size_t i) const = 0;
        virtual bool matched(std::size_t i, std::uint32_t g) const = 0;
    };

    // One change that a walk makes at the position, linked to the change before it.
    struct Step {
        std::uint32_t before; // none for the first
        std::uint32_t change; // group * 2, plus 1 for its end
    };

    // The best walk to one test, or to the end of group 0.
    struct Candidate {
        std::uint32_t test;   // the consuming test; none for the end of group 0
        std::uint32_t source; // the thread it started from
        std::uint32_t steps;  // its last change, or none
        Set ended;            // the groups it ended here
        Set opened;           // the groups it began here and left open
        // The first group in which it differs from the next candidate; none where alike.
        std::uint32_t difference = none;
    };

    explicit RegexClosure(const RegexProgram &program);

    void run(const Sources &sources, RegexProgram::Context context);

    // Beyond how many walks explored the closure decides group by group instead; for tests.
    void limit_exploration(std::size_t walks) { exploration_limit_ = walks; }

    // The best walk to each test, best first.
    const std::vector<Candidate> &tests() const { return tests_; }
    // The best walk to the end of group 0, or null.
    const Candidate *match() const { return match_ == none ? nullptr : &offers_[match_]; }
    const std::vector<Step> &steps() const { return steps_; }
    // The sets of the candidates, good until the next run.
    const RegexGroupSets &sets() const { return sets_; }

    // The changes of a walk, first first.
    void changes(std::uint32_t last, std::vector<std::uint32_t> &out) const;

    std::size_t memory() const;

private:
    using Config = Candidate;

    // Where the walks from one instruction can still go within the position.
    struct Reach {
        std::vector<std::uint32_t> ends; // groups whose GROUP_END is reachable, sorted
        std::vector<std::uint32_t> tests;
        bool match = false;
        // Per group asked about: bit 0 some test reached is inside it, bit 1 some is outside.
        std::unordered_map<std::uint32_t, unsigned> sides;
    };

    struct Record {
        std::uint32_t config;
        std::uint32_t next;
        bool alive; // no other walk recorded since does at least as well
    };

    void explore(std::size_t limit);
    void push(std::size_t pc, std::uint32_t config)
    {
        stack_.push_back({std::uint32_t(pc), config});
    }
    std::uint32_t derive(std::uint32_t config, std::uint32_t g, bool end);
    bool effective(const Config &config, std::uint32_t g) const;
    bool admit(std::size_t pc, std::uint32_t config);
    bool dominates(const Config &a, const Config &b, std::size_t pc, std::uint32_t limit);
    void offer(std::uint32_t &best, std::uint32_t config, std::uint32_t test);
    // <0 when a is better, >0 when b is, 0 for a tie; difference receives the first group in
    // which they differ.
    int compare(const Candidate &a, const Candidate &b, std::uint32_t &difference) const;
    std::uint32_t source_difference(std::uint32_t a, std::uint32_t b) const;
    void index_differences();
    Reach &reach(std::size_t pc);
    void collect();
    void decide();
    // The best changes of a walk from source to target (none for the end of group 0),
    // deciding only the groups below limit; false when the target is out of reach.
    bool decide(std::uint32_t source, std::uint32_t target, std::uint32_t limit,
                Candidate &candidate);

    const RegexProgram &program_;
    const Sources *sources_ = nullptr;
    RegexProgram::Context context_;

    RegexGroupSets sets_;
    std::vector<Config> configs_;
    std::vector<Step> steps_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack_; // pc, config

    // The walks recorded at each join, as lists.
    std::vector<std::uint32_t> heads_;
    std::vector<Record> records_;
    std::vector<std::uint32_t> touched_;

    // The best walk to each test, and to the end of group 0, as indices into offers_.
    std::vector<Candidate> offers_;
    std::vector<std::uint32_t> best_;
    std::vector<std::uint32_t> reached_;
    std::uint32_t match_ = none;
    std::vector<Candidate> tests_;

    // Sparse table of the least difference over runs of neighbouring sources.
    std::vector<std::vector<std::uint32_t>> least_;

    // Candidates that tie, from the same thread with the same changes, form a kind.
    std::vector<std::uint32_t> kind_table_;
    std::vector<std::uint32_t> kinds_; // a candidate of each kind, as an index into offers_
    std::vector<std::uint32_t> member_kinds_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> rank_;

    std::size_t exploration_limit_ = none;
    // Comparisons of walks left before the closure decides group by group instead.
    std::size_t comparisons_left_ = 0;
    RegexWalks walks_;
    std::vector<std::uint32_t> ended_;

    std::unordered_map<std::uint64_t, Reach> reach_;
    std::vector<bool> seen_;
    std::vector<std::uint32_t> pending_;
};

} // namespace Qor

#endif
