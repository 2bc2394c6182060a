#ifndef QOR_STRINGS_REGEXTHREADMATCHER_H_
#define QOR_STRINGS_REGEXTHREADMATCHER_H_

#include "strings/regexclosure.h"
#include "strings/regexprogram.h"
#include "strings/regexslots.h"
#include "strings/regmatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {

// Runs the threads of a Regex over a subject byte by byte with their groups, for where no
// cached DFA serves: the same closures as RegexGroupDfa, computed afresh at every position, each
// thread carrying its own offsets. It searches the whole subject, or finds the groups of a match
// whose start (and end) are known. One run goes at a time; the memory of one is kept for the
// next.
class RegexThreadMatcher {
public:
    static constexpr std::size_t npos = std::string::npos;
    static constexpr RegexSlots::Tree none = 0xFFFFFFFF;

    explicit RegexThreadMatcher(const RegexProgram &program);

    RegexThreadMatcher(const RegexThreadMatcher &) = delete;
    RegexThreadMatcher &operator=(const RegexThreadMatcher &) = delete;

    // The leftmost-longest match in subject, or with begin given the best match that begins
    // there (and ends at end, when given). See RegexClosure::limit_exploration for
    // exploration_limit.
    RegMatch run(const std::string &subject, std::size_t exploration_limit,
                 std::size_t begin = npos, std::size_t end = npos);

    // The bytes of memory kept.
    std::size_t memory() const;

private:
    struct Thread {
        std::uint32_t pc;
        std::uint32_t difference;
        RegexSlots::Tree slots;
    };

    class Sources;

    RegexSlots::Tree apply(RegexSlots::Tree from, const RegexClosure::Candidate &candidate,
                           std::size_t pos);
    void consume(std::size_t pos);
    void forget_steps();
    void offer(std::size_t pos);
    void drop_threads();
    RegMatch result() const;

    const RegexProgram &program_;
    const std::string *subject_ = nullptr;
    RegexClosure closure_;
    RegexSlots slots_;
    std::vector<Thread> threads_;
    std::vector<Thread> next_;
    // Per step of the closure's walks, the groups after it, or none; and the steps made.
    std::vector<RegexSlots::Tree> after_step_;
    std::vector<std::uint32_t> made_;
    std::vector<std::uint32_t> chain_;
    bool found_ = false;
    RegexSlots::Tree best_ = 0;
};

} // namespace Qor

#endif
