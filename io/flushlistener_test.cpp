/*
 * Checks that a listener's function runs until the listener is disconnected or destroyed, and that
 * streams built over a TestStream leave no live slot behind when an allocation fails while they
 * are made. Seeking the TestStream is what makes it emit the signal.
 */
#include "io/buffered.h"
#include "io/flushlistener.h"
#include "io/slice.h"
#include "io/teststream.h"
#include "io/zlibcompressed.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

using Testing::AllocationHooks;

TEST(FlushListenerTest, CallsUntilDisconnectedOrDestroyed)
{
    TestStream stream;
    int first = 0;
    int second = 0;
    FlushListener disconnected;
    disconnected.connect(stream, [&] { ++first; });
    {
        FlushListener destroyed;
        destroyed.connect(stream, [&] { ++second; });
        stream.seek(0, S_BEG);
        disconnected.disconnect();
        stream.seek(0, S_BEG);
    }
    stream.seek(0, S_BEG);
    disconnected.disconnect();
    // The first seek reaches both listeners, the second only the one in the inner scope, the third
    // neither: 1 and 2 calls.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Streams that listen to the stream below, made with each of their allocations failing in turn:
// whatever the signal kept must not reach them once they are gone.
TEST(FlushListenerTest, StreamsThatFailToBeMadeLeaveNothingToCall)
{
    const std::function<void(TestStream &)> makers[] = {
        [](TestStream &below) { Buffered buffered(below, 16); },
        [](TestStream &below) { Slice slice(below, 2, 5); },
        [](TestStream &below) { ZlibCompressed reading(below, M_READ, 9); },
        [](TestStream &below) { ZlibCompressed writing(below, M_WRITE, 9); },
    };
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        SCOPED_TRACE(i);
        const std::size_t failed = AllocationHooks::fail_each_in_turn(
            [] { return std::make_unique<TestStream>(); }, [&](auto &below) { makers[i](*below); },
            [](auto &below, std::size_t) { below->seek(0, S_BEG); });
        // At least one allocation must have failed, or the seek after a failed construction was
        // not tested.
        EXPECT_GT(failed, 0u);
    }
}

} // namespace
} // namespace Qor::IO
