/*
 * Checks that throws from the executable, a shared library and a static library go through the
 * program's own __cxa_throw and leave a backtrace with the throwing thread. The fixture switches
 * capture on and off for the whole process, but a thread's backtrace outlasts the test that made
 * it. Tests that need an empty one therefore use a new thread or make the capture fail.
 */
#include "core/throwhook.h"
#include "strings/lexicalconverter.h"
#include "strings/testing/allocationhooks.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::Debug {

// Outside an anonymous namespace, so that the executable exports it and backtraces name it.
[[gnu::noinline]] void throw_from_test_code()
{
    throw std::runtime_error("test");
}

namespace {

struct Marker {};

// Whether the calling thread's last backtrace passes the hook, called from a frame whose symbol
// or object file names where.
bool last_throw_passed_hook_from(const std::string &where)
{
    bool hook_seen = false;
    for (const Backtrace::StackFrame &frame : get_exception_backtrace().get_frames()) {
        if (hook_seen && (frame.symbol.find(where) != std::string::npos ||
                          frame.object.find(where) != std::string::npos))
            return true;
        // Updated after the check above, so the hook's own frame never counts as the thrower: with
        // frames note_throw, __cxa_throw, throw_from_test_code, the match comes at the third.
        hook_seen = hook_seen || frame.symbol == "__cxa_throw";
    }
    return false;
}

class ThrowHook : public ::testing::Test {
protected:
    void SetUp() override { enable_exception_backtrace(true); }
    void TearDown() override { enable_exception_backtrace(false); }
};

TEST_F(ThrowHook, EveryThrowPassesTheHook)
{
    const struct {
        const char *where;
        void (*throw_it)();
        const char *thrower;
    } cases[] = {
        {"test code", throw_from_test_code, "Qor::Debug::throw_from_test_code"},
        {"the C++ runtime library", [] { (void)std::vector<int>().at(1); }, "libstdc++.so"},
        {"a static library of the project", [] { (void)lexical_cast<int>("x"); },
         "Qor::Detail::read_value"},
    };
    for (const auto &c : cases) {
        EXPECT_ANY_THROW(c.throw_it());
        EXPECT_TRUE(last_throw_passed_hook_from(c.thrower)) << c.where << ":\n"
                                                            << get_exception_backtrace();
    }
}

TEST_F(ThrowHook, BacktraceBelongsToTheThrowingThread)
{
    EXPECT_THROW(throw_from_test_code(), std::runtime_error);
    std::thread([] {
        EXPECT_TRUE(get_exception_backtrace().get_frames().empty());
        EXPECT_THROW((void)std::vector<int>().at(1), std::out_of_range);
        EXPECT_TRUE(last_throw_passed_hook_from("libstdc++.so"));
    }).join();
    EXPECT_TRUE(last_throw_passed_hook_from("throw_from_test_code"));
}

TEST_F(ThrowHook, NothingIsCapturedWhenDisabled)
{
    enable_exception_backtrace(false);
    // This thread may still hold a backtrace from an earlier test; a new one starts with none.
    std::thread([] {
        EXPECT_THROW(throw_from_test_code(), std::runtime_error);
        EXPECT_TRUE(get_exception_backtrace().get_frames().empty());
    }).join();
}

TEST_F(ThrowHook, FailedCaptureStillThrowsTheException)
{
    // Leaves a backtrace behind, so that the empty one at the end shows that note_throw cleared
    // it.
    EXPECT_THROW(throw_from_test_code(), std::runtime_error);
    bool caught = false;
    try {
        // Armed just before the throw, so that the failure hits the capture; the handler disarms
        // first, before the assertions need memory.
        Testing::AllocationHooks::fail_after_allocations(0);
        throw Marker();
    } catch (const Marker &) {
        Testing::AllocationHooks::disarm();
        caught = true;
    }
    EXPECT_TRUE(caught);
    // The capture could not allocate; the earlier exception's backtrace must not stand for it.
    EXPECT_TRUE(get_exception_backtrace().get_frames().empty());
}

} // namespace
} // namespace Qor::Debug
