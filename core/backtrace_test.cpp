/*
 * Checks that a captured stack names its callers in order, and that a frame prints in its
 * documented form. The capture runs through a function with external linkage, because the dynamic
 * loader can name only exported symbols. The exact depth depends on the test runner, so the first
 * test searches for frames by name and compares their positions instead of expecting fixed
 * indices.
 */
#include "core/backtrace.h"

#include <iterator>
#include <sstream>
#include <string>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::Debug {

// Exported by the test executable, so the dynamic loader can name it.
[[gnu::noinline]] Backtrace capture_in_named_function()
{
    Backtrace backtrace = Backtrace::create();
    asm volatile(""); // keeps the call from becoming a tail call
    return backtrace;
}

namespace {

template <typename T>
std::string text(const T &value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

TEST(Backtrace, NamesTheCallersInnermostFirst)
{
    Backtrace backtrace = capture_in_named_function();
    const Backtrace::Frames &frames = backtrace.get_frames();
    ASSERT_GE(frames.size(), 2u);
    ASSERT_LE(frames.size(), static_cast<std::size_t>(Backtrace::max_frames));
    // Gives the first frame with exactly this demangled name, or end() when there is none, so each
    // result is checked before it is used.
    auto named = [&](const char *symbol) {
        return std::find_if(frames.begin(), frames.end(), [&](const Backtrace::StackFrame &frame) {
            return frame.symbol == symbol;
        });
    };
    auto create = named("Qor::Debug::Backtrace::create()");
    auto caller = named("Qor::Debug::capture_in_named_function()");
    ASSERT_NE(caller, frames.end()) << backtrace;
    EXPECT_NE(caller->object.find("qor_core_test"), std::string::npos);
    ASSERT_NE(create, frames.end()) << backtrace;
    // Innermost first means that the callee, create, stands nearer to the front than the function
    // that called it.
    EXPECT_LT(std::distance(frames.begin(), create), std::distance(frames.begin(), caller));

    std::string lines = text(backtrace);
    EXPECT_NE(lines.find(" in Qor::Debug::capture_in_named_function() from "), std::string::npos);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(frames.size()));
}

TEST(Backtrace, FrameText)
{
    // No object is loaded at so low an address, so the lookup fails and both fallback values show.
    const void *nowhere = reinterpret_cast<const void *>(0x10);
    Backtrace::StackFrame unknown = Backtrace::StackFrame::resolve(nowhere);
    EXPECT_EQ(unknown.object, "<unknown>");
    EXPECT_EQ(unknown.symbol, "");
    EXPECT_EQ(text(unknown), "0x10 from <unknown>");

    // Built by hand, so that the text with a symbol does not depend on what the loader finds.
    EXPECT_EQ(text(Backtrace::StackFrame{nowhere, "lib.so", "f()"}), "0x10 in f() from lib.so");
}

} // namespace
} // namespace Qor::Debug
