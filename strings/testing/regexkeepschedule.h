#ifndef QOR_STRINGS_TESTING_REGEXKEEPSCHEDULE_H_
#define QOR_STRINGS_TESTING_REGEXKEEPSCHEDULE_H_

#include "strings/regex.h"
#include "strings/regexmatcher.h"
#include "strings/testing/regexprobe.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace Qor {

// For the messages of failed checks.
inline std::ostream &operator<<(std::ostream &out, RegexMatcher::KeepMoment moment)
{
    static const char *const names[] = {
        "taken", "about_to_keep", "giving_back", "waiting_to_weigh", "placing", "fitting"};
    return out << names[static_cast<int>(moment)];
}

} // namespace Qor

namespace Qor::Testing {

// Runs searches of one Regex on threads of their own and holds each at every moment of taking
// and keeping its working memory, and of fitting the kept ones to the caches, so that a test lets
// them on one step at a time, in the order that searches returning at once may take: the same order
// each run, whatever the machine.
class RegexKeepSchedule {
public:
    using Moment = RegexMatcher::KeepMoment;

    explicit RegexKeepSchedule(const Regex &re)
        : re_(re)
    {
        RegexProbe::at_keep_moments(re_, [this](Moment moment) { hold(moment); });
    }

    RegexKeepSchedule(const RegexKeepSchedule &) = delete;
    RegexKeepSchedule &operator=(const RegexKeepSchedule &) = delete;

    // Lets every search finish, in whatever order they wait for each other.
    ~RegexKeepSchedule()
    {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] {
                bool ended = true;
                for (auto &[name, search] : searches_) {
                    search.at.reset();
                    ended = ended && search.ended;
                }
                changed_.notify_all();
                return ended;
            });
        }
        for (auto &[name, search] : searches_)
            search.thread.join();
        RegexProbe::at_keep_moments(re_, {});
    }

    // Starts search name, which runs until its first moment: returns that moment, or nothing
    // where it ended first.
    std::optional<Moment> start(const std::string &name, std::function<void()> search)
    {
        Search *started;
        {
            const std::lock_guard lock(mutex_);
            started = &searches_[name];
        }
        started->thread = std::thread([this, name, search = std::move(search)] {
            current_ = name;
            search();
            const std::lock_guard lock(mutex_);
            searches_.at(name).ended = true;
            changed_.notify_all();
        });
        return await(name);
    }

    // Lets search name on to its next moment, or its end, and returns it as start does.
    std::optional<Moment> step(const std::string &name)
    {
        release(name);
        return await(name);
    }

    // Lets search name on without waiting for it, as where it is to wait for another.
    void release(const std::string &name)
    {
        const std::lock_guard lock(mutex_);
        Search &search = searches_.at(name);
        if (search.at) {
            search.at.reset();
            changed_.notify_all();
        }
    }

    // Waits until search name is held at a moment, or has ended.
    std::optional<Moment> await(const std::string &name)
    {
        std::unique_lock lock(mutex_);
        const Search &search = searches_.at(name);
        changed_.wait(lock, [&] { return search.at || search.ended; });
        return search.at;
    }

    // Lets search name on until it ends.
    void finish(const std::string &name)
    {
        while (step(name)) {
        }
    }

private:
    struct Search {
        std::thread thread;
        std::optional<Moment> at; // where it is held
        bool ended = false;
    };

    // Searches on other threads than those started here go on.
    void hold(Moment moment)
    {
        if (current_.empty())
            return;
        std::unique_lock lock(mutex_);
        Search &search = searches_.at(current_);
        search.at = moment;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !search.at; });
    }

    const Regex &re_;
    std::map<std::string, Search> searches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    static inline thread_local std::string current_;
};

} // namespace Qor::Testing

#endif
