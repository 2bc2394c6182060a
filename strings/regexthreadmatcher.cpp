/*
 * Runs the threads of a pattern over a subject, one position at a time, in order from best to
 * worst. At each position run() computes the closure of the threads, offers its match, if there is
 * one, as the best so far, and consumes the byte, which makes the threads of the next position.
 * Each thread and the best match hold a counted reference to a tree in slots_, to be released
 * exactly once. Members carry the state between these steps, so run() gives all references back
 * before it returns.
 */
#include "strings/regexthreadmatcher.h"

#include <utility>

namespace Qor {

// Shows the threads to the closure by index. A candidate's source is that index, so threads_ must
// stay as it is until offer() and consume() have read it.
class RegexThreadMatcher::Sources : public RegexClosure::Sources {
public:
    Sources(const std::vector<Thread> &threads, const RegexSlots &slots)
        : threads_(threads)
        , slots_(slots)
    {}

    std::size_t size() const override { return threads_.size(); }
    std::uint32_t pc(std::size_t i) const override { return threads_[i].pc; }
    std::uint32_t difference(std::size_t i) const override { return threads_[i].difference; }
    bool matched(std::size_t i, std::uint32_t g) const override
    {
        return slots_.slot(threads_[i].slots, g).matched();
    }

private:
    const std::vector<Thread> &threads_;
    const RegexSlots &slots_;
};

RegexThreadMatcher::RegexThreadMatcher(const RegexProgram &program)
    : program_(program)
    , closure_(program)
    , slots_(program.groups())
{}

std::size_t RegexThreadMatcher::memory() const
{
    return closure_.memory() + slots_.memory() +
           (threads_.capacity() + next_.capacity()) * sizeof(Thread) +
           after_step_.capacity() * sizeof(RegexSlots::Tree) +
           (made_.capacity() + chain_.capacity()) * sizeof(std::uint32_t);
}

void RegexThreadMatcher::drop_threads()
{
    for (const Thread &thread : threads_)
        slots_.release(thread.slots);
    threads_.clear();
}

// begin, when given, must not lie beyond the subject, as the loop waits for pos to equal the size.
RegMatch RegexThreadMatcher::run(const std::string &subject, std::size_t exploration_limit,
                                 std::size_t begin, std::size_t end)
{
    subject_ = &subject;
    closure_.limit_exploration(exploration_limit);
    const bool search = begin == npos;
    const std::size_t size = subject.size();
    if (size == 0)
        return {};
    for (std::size_t pos = search ? 0 : begin;; ++pos) {
        // With no thread alive, nothing can happen before the next possible start.
        if (threads_.empty() && !found_ && search) {
            pos = program_.next_start(subject, pos);
            if (pos == npos)
                break;
        }
        // A thread that starts here is worse than every thread before it: group 0 begins later.
        if (!found_ && (search ? program_.next_start(subject, pos) == pos : pos == begin)) {
            // The former last thread now has a neighbour, and differs from it from group 0 on.
            if (!threads_.empty())
                threads_.back().difference = 0;
            threads_.push_back({0, RegexClosure::none, slots_.empty()});
        }
        const Sources sources(threads_, slots_);
        closure_.run(sources, {pos == 0, pos == size});
        if (end == npos || pos == end)
            offer(pos);
        if (pos == size || pos == end)
            break;
        consume(pos);
        // The kept groups are indexed by the steps of this closure, which is computed afresh for
        // the next position.
        forget_steps();
        if (threads_.empty() && (found_ || !search))
            break;
    }
    // A break above can leave steps and threads that still hold references.
    forget_steps();
    drop_threads();
    if (!found_)
        return {};
    RegMatch match = result();
    slots_.release(best_);
    found_ = false;
    return match;
}

// The groups of the candidate's thread after its walk. Walks share their first changes, so
// the groups after each change are kept for the position and made once.
RegexSlots::Tree RegexThreadMatcher::apply(RegexSlots::Tree from,
                                           const RegexClosure::Candidate &candidate,
                                           std::size_t pos)
{
    const auto &steps = closure_.steps();
    if (after_step_.size() < steps.size())
        after_step_.resize(steps.size(), none);
    chain_.clear();
    std::uint32_t step = candidate.steps;
    // Goes back from the last change to the nearest one already made, or to the start of the walk;
    // the changes collected are then made in walking order.
    for (; step != RegexClosure::none && after_step_[step] == none; step = steps[step].before)
        chain_.push_back(step);
    RegexSlots::Tree tree = slots_.share(step == RegexClosure::none ? from : after_step_[step]);
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
        // Change 5 is the end of group 2, change 4 its begin.
        const std::uint32_t change = steps[*it].change, g = change / 2;
        // A group that has matched keeps its offsets.
        if (!slots_.slot(tree, g).matched()) {
            RegexSlots::Slot &slot = slots_.writable(tree, g);
            (change & 1 ? slot.end : slot.begin) = pos;
        }
        // One reference stays with the step and one goes on as tree, so a later write copies the
        // nodes instead of changing the kept groups.
        after_step_[*it] = slots_.share(tree);
        made_.push_back(*it);
    }
    return tree;
}

// Forgets the groups kept after the changes of this position's walks.
void RegexThreadMatcher::forget_steps()
{
    for (std::uint32_t step : made_) {
        slots_.release(after_step_[step]);
        after_step_[step] = none;
    }
    made_.clear();
}

// Keeps the match that ends here if it beats the one found so far: a match found later ends
// later, so it wins unless it began later.
void RegexThreadMatcher::offer(std::size_t pos)
{
    const RegexClosure::Candidate *match = closure_.match();
    if (!match)
        return;
    const RegexSlots::Tree tree = apply(threads_[match->source].slots, *match, pos);
    if (found_ && slots_.slot(tree, 0).begin > slots_.slot(best_, 0).begin) {
        slots_.release(tree);
        return;
    }
    if (found_)
        slots_.release(best_);
    best_ = tree;
    found_ = true;
}

// The threads that pass the byte at pos, in order; once a match is found, those that began
// after it cannot win.
void RegexThreadMatcher::consume(std::size_t pos)
{
    const unsigned char c = (*subject_)[pos];
    const std::size_t latest = found_ ? slots_.slot(best_, 0).begin : npos;
    // The least difference since the last thread kept, over the candidates dropped in between: if
    // A differs from B from 4 on and B from C from 2 on, and B falls, A gets 2.
    std::uint32_t difference = RegexClosure::none;
    for (const RegexClosure::Candidate &target : closure_.tests()) {
        const std::size_t after = program_.after(target.test, c);
        if (after != npos) {
            const RegexSlots::Tree tree = apply(threads_[target.source].slots, target, pos);
            if (slots_.slot(tree, 0).begin <= latest) {
                if (!next_.empty())
                    next_.back().difference = difference;
                next_.push_back({std::uint32_t(after), RegexClosure::none, tree});
                difference = RegexClosure::none;
            } else {
                slots_.release(tree);
            }
        }
        difference = std::min(difference, target.difference);
    }
    // After the swap next_ is the emptied vector, whose memory serves the next byte.
    drop_threads();
    std::swap(threads_, next_);
}

RegMatch RegexThreadMatcher::result() const
{
    return RegexProgram::match_of(*subject_, program_.groups(), [this](std::uint32_t g) {
        const RegexSlots::Slot &slot = slots_.slot(best_, g);
        return std::pair(slot.begin, slot.end);
    });
}

} // namespace Qor
