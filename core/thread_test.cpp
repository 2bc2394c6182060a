#include "core/thread.h"

#include "core/testchild.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// Polls until the condition holds; false when it does not within the limit.
bool eventually(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs a function as its body and joins in its own destructor, as subclasses should.
class FunctionThread : public Thread {
public:
    explicit FunctionThread(std::function<void()> body, const std::string &name = "")
        : Thread(name)
        , body_(std::move(body))
    {}
    ~FunctionThread() override { join(); }

protected:
    void main() override { body_(); }

private:
    std::function<void()> body_;
};

TEST(Thread, GoesThroughItsStatesAndRunsTheBodyOnce)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs = 0;
    FunctionThread thread([&] {
        ++runs;
        released.wait();
    });
    EXPECT_EQ(thread.get_state(), Thread::created);
    thread.join();
    thread.kill();
    EXPECT_EQ(thread.get_state(), Thread::created);

    thread.launch();
    EXPECT_EQ(thread.get_state(), Thread::running);
    EXPECT_THROW(
        {
            try {
                thread.launch();
            } catch (const std::logic_error &e) {
                EXPECT_STREQ(e.what(), "already launched");
                throw;
            }
        },
        std::logic_error);

    release.set_value();
    EXPECT_TRUE(eventually([&] { return thread.get_state() == Thread::finished; }));
    thread.kill();
    EXPECT_EQ(thread.get_state(), Thread::finished);
    thread.join();
    EXPECT_EQ(thread.get_state(), Thread::joined);
    EXPECT_EQ(runs, 1);
}

TEST(Thread, GivesItsNameToTheSystem)
{
    std::string seen;
    FunctionThread thread(
        [&] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            seen = name;
        },
        "qor-worker");
    thread.launch();
    thread.join();
    EXPECT_EQ(seen, "qor-worker");
}

// Short bodies often end before launch returns; each must still end up finished, never running.
TEST(Thread, ManyShortLivedThreadsFinishAndAreDestroyed)
{
    std::atomic<int> runs = 0;
    for (int i = 0; i < 300; ++i) {
        auto thread = std::make_unique<FunctionThread>([&] { ++runs; });
        thread->launch();
        if (i % 2 == 0) {
            ASSERT_TRUE(eventually([&] { return thread->get_state() == Thread::finished; }))
                << "iteration " << i;
        }
    }
    EXPECT_EQ(runs, 300);
}

TEST(Thread, AnExceptionFromTheBodyIsReportedAndEndsOnlyTheThread)
{
    struct Case {
        std::function<void()> body;
        const char *report;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("disk on fire"); }, "std::runtime_error: disk on fire"},
        {[] { throw 42; }, "unknown exception"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        FunctionThread thread(c.body, "thrower");
        thread.launch();
        EXPECT_TRUE(eventually([&] { return thread.get_state() == Thread::finished; }));
        thread.join();
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_THAT(report, HasSubstr("\"thrower\""));
        EXPECT_THAT(report, HasSubstr(c.report));
    }
}

// A body that destroys its own object, returning or throwing afterwards: the thread must not
// touch the object again, and a report still names the thread.
class SelfDestroying : public Thread {
public:
    SelfDestroying(std::promise<void> &ended, bool throws)
        : Thread("self-destroying")
        , ended_(ended)
        , throws_(throws)
    {}

protected:
    void main() override
    {
        // Destroyed when the thread ends, after its entry has returned.
        thread_local struct AtExit {
            std::promise<void> *ended = nullptr;
            ~AtExit() { ended->set_value(); }
        } at_exit;
        at_exit.ended = &ended_;
        bool throws = throws_;
        delete this;
        if (throws)
            throw std::runtime_error("after the end");
    }

private:
    std::promise<void> &ended_;
    bool throws_;
};

TEST(Thread, ABodyMayDestroyItsOwnObject)
{
    for (bool throws : {false, true}) {
        testing::internal::CaptureStderr();
        std::promise<void> ended;
        auto ended_future = ended.get_future();
        (new SelfDestroying(ended, throws))->launch();
        ended_future.wait();
        std::string report = testing::internal::GetCapturedStderr();
        if (throws)
            EXPECT_THAT(report, HasSubstr("\"self-destroying\""));
        else
            EXPECT_EQ(report, "");
    }
}

// A body blocked for good: the owner's only way out is to stop it.
class BlockedThread : public Thread {
public:
    explicit BlockedThread(std::atomic<bool> &unwound)
        : unwound_(unwound)
    {}

    std::promise<void> started;

protected:
    void main() override
    {
        struct Unwound {
            std::atomic<bool> &flag;
            ~Unwound() { flag = true; }
        } guard{unwound_};
        started.set_value();
        // pause() blocks in libc: a sleep in an instrumented frame would leave that frame's
        // AddressSanitizer poison behind when cancellation unwinds it, and the runtime reports
        // its own later write there.
        for (;;)
            pause();
    }

private:
    std::atomic<bool> &unwound_;
};

TEST(Thread, KillStopsABlockedBodyWithoutEndingTheProcess)
{
    std::atomic<bool> unwound = false;
    BlockedThread thread(unwound);
    auto started = thread.started.get_future();
    thread.launch();
    started.wait();
    thread.kill();
    EXPECT_EQ(thread.get_state(), Thread::killed);
    thread.join();
    EXPECT_EQ(thread.get_state(), Thread::joined);
    EXPECT_TRUE(unwound);
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    std::atomic<bool> unwound = false;
    {
        auto thread = std::make_unique<BlockedThread>(unwound);
        auto started = thread->started.get_future();
        thread->launch();
        started.wait();
    }
    EXPECT_TRUE(unwound);
}

// A subclass that leaves stopping to ~Thread: by then its own part is gone.
class Idle : public Thread {
protected:
    void main() override {}
};

TEST(Thread, DestroyingRightAfterLaunchNeverEndsTheProcess)
{
    // A new thread that reached the bare Thread::main would end its child with a signal. The
    // race is narrow: a faulty launch fails here in some runs only.
    for (int child = 0; child < 10; ++child) {
        const Testing::ChildResult result = Testing::run_in_child([] {
            for (int i = 0; i < 50; ++i)
                Idle().launch();
            return 0;
        });
        ASSERT_EQ(result.status, 0) << "child " << child << ": " << result.err;
    }
}

TEST(Thread, NewThreadReadsNothingOfTheObjectOnceLaunchReturns)
{
    // The destructors rewrite the object's virtual table pointer as soon as launch returns; a
    // new thread that still dispatched main through it races with them. ThreadSanitizer (the
    // "threads" build) reports that on every run, where the crash above is rare.
    for (int i = 0; i < 20; ++i)
        Idle().launch();
}

} // namespace
} // namespace Qor
