#include "strings/regexmatcher.h"

#include "strings/regexpathsearch.h"
#include "strings/regexthreadmatcher.h"

#include <mutex>
#include <utility>

namespace Qor {

namespace {

constexpr std::size_t npos = std::string::npos;

} // namespace

RegexMatcher::RegexMatcher(std::string code, std::uint32_t groups,
                           std::vector<RegexProgram::Piece> pieces)
    : program_(std::move(code), groups, std::move(pieces))
    , search_(program_)
    , groups_(program_)
{}

bool RegexMatcher::given_up() const
{
    return search_.given_up() || groups_.given_up();
}

void RegexMatcher::give_up() const
{
    {
        const std::lock_guard<std::mutex> lock(search_.mutex);
        search_.give_up();
    }
    const std::lock_guard<std::mutex> lock(groups_.mutex);
    groups_.give_up();
}

void RegexMatcher::limit_exploration(std::size_t walks) const
{
    exploration_limit_ = walks;
    const std::lock_guard<std::mutex> lock(groups_.mutex);
    groups_.limit_exploration(walks);
}

void RegexMatcher::choose_engines(Engines engines) const
{
    paths_first_ = engines == Engines::paths_first;
    hard_searches_ = engines == Engines::no_paths ? hard_search_limit : 0;
}

RegMatch RegexMatcher::run_threads(const std::string &subject, std::size_t begin,
                                   std::size_t end) const
{
    return RegexThreadMatcher(program_, subject, exploration_limit_).run(begin, end);
}

RegMatch RegexMatcher::match(const std::string &subject) const
{
    if (subject.empty())
        return {};
    std::size_t begin = 0, end = npos;
    // Where every match begins at the start, the group DFA finds its end too.
    if (program_.groups() == 1 || !(program_.anchored() || program_.matches_empty_at_start())) {
        if (search_.given_up())
            return run_threads(subject);
        std::unique_lock<std::mutex> lock(search_.mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return run_threads(subject);
        const RegexSearchDfa::Outcome outcome = search_.search(subject, begin, end);
        lock.unlock();
        switch (outcome) {
        case RegexSearchDfa::Outcome::none:
            return {};
        case RegexSearchDfa::Outcome::too_large:
            return run_threads(subject);
        case RegexSearchDfa::Outcome::found:
            break;
        }
        if (program_.groups() == 1) {
            RegMatch::Group whole{true, begin, end, end - begin,
                                  subject.substr(begin, end - begin)};
            return RegMatch({std::move(whole)});
        }
    }
    return groups(subject, begin, end);
}

// The group DFA is fast once built, and builds quickly for small programs; for large ones a
// path search, whose cost grows with the subject and the code alone, comes first. Each falls
// back on the other, and the thread matcher on both.
RegMatch RegexMatcher::groups(const std::string &subject, std::size_t begin, std::size_t end) const
{
    RegMatch match;
    const bool large = program_.size() > small_program || paths_first_;
    if (large && search(subject, begin, end, match))
        return match;
    if (!groups_.given_up()) {
        std::unique_lock<std::mutex> lock(groups_.mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            std::vector<RegexGroupDfa::Change> changes;
            std::size_t found_end = npos;
            const RegexGroupDfa::Outcome outcome =
                groups_.run(subject, begin, end, found_end, changes);
            lock.unlock();
            switch (outcome) {
            case RegexGroupDfa::Outcome::none:
                return {};
            case RegexGroupDfa::Outcome::found:
                return replay(subject, changes);
            case RegexGroupDfa::Outcome::too_large:
                break;
            }
        }
    }
    if (!large && search(subject, begin, end, match))
        return match;
    return run_threads(subject, begin, end);
}

bool RegexMatcher::search(const std::string &subject, std::size_t begin, std::size_t end,
                          RegMatch &match) const
{
    if (hard_searches_ >= hard_search_limit)
        return false;
    const std::size_t span = (end == npos ? subject.size() : end) - begin;
    RegexPathSearch search(program_, subject, 32 * (span + program_.size()) + 1024);
    switch (search.run(begin, end, match)) {
    case RegexPathSearch::Outcome::none:
        match = {};
        return true;
    case RegexPathSearch::Outcome::found:
        return true;
    case RegexPathSearch::Outcome::too_hard:
        break;
    }
    ++hard_searches_;
    return false;
}

// Applies the changes of the winning path: a group takes its first complete iteration.
RegMatch RegexMatcher::replay(const std::string &subject,
                              const std::vector<RegexGroupDfa::Change> &changes) const
{
    std::vector<RegMatch::Group> groups(program_.groups());
    std::vector<std::size_t> begins(program_.groups(), npos);
    for (const RegexGroupDfa::Change &change : changes) {
        const std::uint32_t g = change.change / 2;
        if (groups[g].match)
            continue;
        if (change.change & 1)
            groups[g] = RegexProgram::matched_group(subject, begins[g], change.pos);
        else
            begins[g] = change.pos;
    }
    return RegMatch(std::move(groups));
}

} // namespace Qor
