/*
 * Checks Slice over streams held in memory: the window's limits, seek errors, the end of data, and
 * the return to its position when something else moves the stream below. Where numbered() fills
 * that stream, a byte's value is its offset there, so a wrong place shows as a wrong value. Error
 * tests compare the exception's text, and ADD_FAILURE marks the path on which nothing was thrown.
 */
#include "io/bad_seek.h"
#include "io/buffered.h"
#include "io/invalid_access.h"
#include "io/memory.h"
#include "io/slice.h"
#include "io/teststream.h"

#include <atomic>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

std::string numbered(unsigned count)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i)
        text += char(i);
    return text;
}

TEST(SliceTest, ReadsItsWindow)
{
    const std::string data = numbered(100);
    Memory below(data.data(), 100u);
    Slice slice(below, 10, 5);
    EXPECT_EQ(M_READ, slice.get_mode());
    char buffer[8];
    EXPECT_EQ(5u, slice.read(buffer, 8));
    EXPECT_EQ(data.substr(10, 5), std::string(buffer, 5));
    // Getting 5 of the 8 bytes asked for does not count as the end; the next read, which gets
    // nothing, does.
    EXPECT_FALSE(slice.eof());
    EXPECT_EQ(0u, slice.read(buffer, 8));
    EXPECT_TRUE(slice.eof());
    EXPECT_EQ(15, below.tell());
}

TEST(SliceTest, Seek)
{
    const std::string data = numbered(100);
    Memory below(data.data(), 100u);
    Slice slice(below, 10, 5);
    EXPECT_EQ(5, slice.seek(0, S_END));
    EXPECT_EQ(15, below.tell());
    EXPECT_EQ(2, slice.seek(-3, S_CUR));
    // Position 2 of a window that starts at 10 is offset 12 below, and the byte there is 12.
    EXPECT_EQ(12, slice.get());
    EXPECT_EQ(3, slice.tell());

    struct Case {
        SeekOffset offset;
        SeekType type;
        const char *message;
    };
    const SeekOffset max = std::numeric_limits<SeekOffset>::max();
    // The position is 3 here, so the origins are 10, 13 and 15 below. A message gives the target
    // as an offset below, -4 from 13 being 9. Where the sum overflows, as in the max row, it gives
    // the offset passed in. The last row does not overflow: the smallest offset plus 10 still
    // fits.
    const Case cases[] = {
        {6, S_BEG, "16"},
        {-1, S_BEG, "9"},
        {-4, S_CUR, "CUR+9"},
        {1, S_END, "END+16"},
        {max, S_CUR, "CUR+9223372036854775807"},
        {std::numeric_limits<SeekOffset>::min(), S_BEG, "-9223372036854775798"},
    };
    for (const Case &c : cases) {
        try {
            slice.seek(c.offset, c.type);
            ADD_FAILURE() << "no bad_seek for " << c.message;
        } catch (const bad_seek &e) {
            EXPECT_STREQ(c.message, e.what());
        }
        // A refused seek throws before anything moves, so the position left by the get above holds
        // for each row.
        EXPECT_EQ(3, slice.tell());
    }
    try {
        slice.seek(0, SeekType(7));
        ADD_FAILURE() << "no invalid_argument";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ("Slice::seek", e.what());
    }
}

TEST(SliceTest, SeekBackAfterEndMakesDataReadable)
{
    const char data[] = "line\nmore";
    Memory below(data, 9u);
    Slice slice(below, 0, 9);
    std::string line;
    // Runs until getline fails, which leaves the end flag set for the seek to clear.
    while (slice.getline(line)) {
    }
    EXPECT_TRUE(slice.eof());
    EXPECT_EQ(0, slice.seek(0, S_BEG));
    EXPECT_FALSE(slice.eof());
    EXPECT_TRUE(slice.getline(line));
    EXPECT_EQ("line", line);
}

TEST(SliceTest, InterleavedSlicesKeepTheirPositions)
{
    const std::string data = numbered(100);
    Memory below(data.data(), 100u);
    Slice first(below, 20, 10);
    Slice second(below, 50, 10);
    std::string a, b;
    for (int i = 0; i < 10; ++i) {
        // Each get has to bring below back to its own window, which in turn makes the other slice
        // restore its place.
        a += char(first.get());
        b += char(second.get());
    }
    EXPECT_EQ(data.substr(20, 10), a);
    EXPECT_EQ(data.substr(50, 10), b);

    // Moving below directly is repaired by the next transfer.
    first.seek(2, S_BEG);
    below.seek(0, S_BEG);
    EXPECT_EQ(22, first.get());
}

TEST(SliceTest, WritesStopAtWindowEnd)
{
    TestStream below(std::string(10, '.'));
    Slice slice(below, 2, 4);
    EXPECT_EQ(M_RDWR, slice.get_mode());
    // The window covers offsets 2 to 5. After abc one byte is left, so d goes in, e and f are not
    // taken and g finds no room.
    EXPECT_EQ(3u, slice.write("abc", 3));
    EXPECT_EQ(1u, slice.write("def", 3));
    EXPECT_EQ(0u, slice.put('g'));
    EXPECT_EQ("..abcd....", below.data);
    slice.seek(1, S_BEG);
    EXPECT_EQ(1u, slice.put('X'));
    EXPECT_EQ("..aXcd....", below.data);
}

TEST(SliceTest, BelowShorterThanWindow)
{
    const char data[] = "abcdef";
    Memory below(data, 6u);
    // The window would reach offset 14, but below ends at 6. The second read is clipped to the 8
    // bytes left in the window, gets nothing, and takes the end from below's eof().
    Slice slice(below, 4, 10);
    char buffer[10];
    EXPECT_EQ(2u, slice.read(buffer, 10));
    EXPECT_FALSE(slice.eof());
    EXPECT_EQ(0u, slice.read(buffer, 10));
    EXPECT_TRUE(slice.eof());
    EXPECT_EQ(2, slice.tell());

    Slice bytes(below, 5, 10);
    EXPECT_EQ('f', bytes.get());
    EXPECT_EQ(-1, bytes.get());
    EXPECT_TRUE(bytes.eof());
    EXPECT_EQ(1, bytes.tell()) << "a byte that did not come does not move the position";
}

TEST(SliceTest, ConstructionErrors)
{
    TestStream below("abc", M_READ | M_NONBLOCK);
    const SeekOffset max = std::numeric_limits<SeekOffset>::max();
    // Two negative bounds, then two sums past the largest offset.
    const SeekOffset bounds[][2] = {{-1, 5}, {0, -1}, {max, 1}, {1, max}};
    for (const auto &bound : bounds) {
        try {
            Slice slice(below, bound[0], bound[1]);
            ADD_FAILURE() << "no invalid_argument for " << bound[0] << ", " << bound[1];
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ("Slice", e.what());
        }
    }
    Slice slice(below, max, 0);
    EXPECT_EQ(M_READ, slice.get_mode()) << "only the access bits are taken";
    try {
        slice.write("x", 1);
        ADD_FAILURE() << "no invalid_access";
    } catch (const invalid_access &e) {
        EXPECT_STREQ("write", e.what());
    }
}

TEST(SliceTest, RestoreFailureIsReported)
{
    struct Stuck : TestStream {
        using TestStream::TestStream;
        // Claims to be at 0 wherever it is sent. The first get wants offset 2, so 0 - 2 differs
        // from position 0 and prepare() throws.
        SeekOffset seek(SeekOffset, SeekType) override { return 0; }
    };
    Stuck below("abcdef");
    Slice slice(below, 2, 3);
    try {
        slice.get();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ("failed to restore position", e.what());
    }
}

TEST(SliceTest, BufferAboveWritesThroughSliceWhileItSeeks)
{
    TestStream below(std::string(10, '.'));
    Slice slice(below, 2, 6);
    Buffered buffered(slice, 8);
    buffered.write("ab", 2);
    // The flush makes buffered write ab through the slice while its position is still 0, so the
    // bytes land at offset 2 below. Were the position changed before the flush, they would go to
    // offset 6.
    EXPECT_EQ(4, slice.seek(4, S_BEG));
    EXPECT_EQ("..ab......", below.data);
}

TEST(SliceTest, SlicesInTwoThreads)
{
    std::string data;
    // i * 7 alone repeats every 256 bytes; adding the block number makes a read from the wrong
    // block visible.
    for (unsigned i = 0; i < 4096; ++i)
        data += char(i * 7 + i / 256);
    Memory below(data.data(), unsigned(data.size()));

    std::atomic<int> mismatches{0};
    auto reader = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int round = 0; round < 40; ++round) {
            // start is at most 2047 and length at most 2048, so the window lies within the 4096
            // bytes and a short read can come just from the window's end.
            const SeekOffset start = random() % 2048;
            const SeekOffset length = 1 + random() % 2048;
            Slice slice(below, start, length);
            char buffer[64];
            for (int step = 0; step < 20; ++step) {
                const SeekOffset at = random() % length;
                // No lock spans the seek, the read and the get, so other readers may move below
                // between them.
                slice.seek(at, S_BEG);
                const unsigned want = 1 + random() % sizeof(buffer);
                const unsigned n = slice.read(buffer, want);
                if (std::string(buffer, n) != data.substr(start + at, n) ||
                    n != std::min<SeekOffset>(want, length - at))
                    ++mismatches;
                const int c = slice.get();
                // get returns bytes as 0 to 255, so the expected char is made unsigned first: a
                // signed char would turn 200 into -56.
                if (at + n < length ? c != (unsigned char)data[start + at + n] : c != -1)
                    ++mismatches;
            }
        }
    };
    std::thread first(reader, 1);
    std::thread second(reader, 2);
    // The main thread reads too, so three readers compete for below. They count mismatches, which
    // are checked after both threads have ended.
    reader(3);
    first.join();
    second.join();
    EXPECT_EQ(0, mismatches);
}

} // namespace
} // namespace Qor::IO
