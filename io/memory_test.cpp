/*
 * Checks Memory over small ranges: reading to the end, seeking, writing, access by mode, splitting
 * into lines and the empty range. The cases look closely at the edges, where the end-of-file state
 * may be set only by a read that finds nothing, and where a refused call must leave the position
 * or the caller's line as it was.
 */
#include "io/bad_seek.h"
#include "io/invalid_access.h"
#include "io/memory.h"

#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

TEST(MemoryTest, ReadsUntilEndThenSetsEof)
{
    const char data[] = "abcde";
    // The size leaves out the terminating zero of the literal.
    Memory stream(data, 5u);
    int emitted = 0;
    stream.signal_end_of_file.connect([&] { ++emitted; });
    char buffer[3];
    EXPECT_EQ(3u, stream.read(buffer, 3));
    EXPECT_EQ(2u, stream.read(buffer, 3));
    EXPECT_EQ("de", std::string(buffer, 2));
    EXPECT_FALSE(stream.eof()) << "delivering the last bytes does not end the stream";
    EXPECT_EQ(0u, stream.read(buffer, 3));
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(-1, stream.get());
    // Both the last read and the get met the end, but the signal fires only once.
    EXPECT_EQ(1, emitted);

    EXPECT_EQ(0, stream.seek(0, S_BEG));
    EXPECT_FALSE(stream.eof());
    EXPECT_EQ('a', stream.get());
}

TEST(MemoryTest, Seek)
{
    const SeekOffset max = std::numeric_limits<SeekOffset>::max();
    const SeekOffset min = std::numeric_limits<SeekOffset>::min();
    // From position 2 or from the end, adding max overflows; adding min to the end fits but is
    // negative. The two refusals come from different checks in seek.
    struct Case {
        SeekOffset offset;
        SeekType type;
        SeekOffset result; // -1: bad_seek
        const char *message;
    };
    // Each case starts at position 2 of 5 bytes.
    const Case cases[] = {
        {5, S_BEG, 5, ""},
        {0, S_BEG, 0, ""},
        {6, S_BEG, -1, "6"},
        {-1, S_BEG, -1, "-1"},
        {-2, S_END, 3, ""},
        {1, S_END, -1, "END+1"},
        {-2, S_CUR, 0, ""},
        {-3, S_CUR, -1, "CUR-3"},
        {max, S_CUR, -1, "CUR+9223372036854775807"},
        {max, S_END, -1, "END+9223372036854775807"},
        {min, S_END, -1, "END-9223372036854775808"},
    };
    const char data[] = "abcde";
    for (const Case &c : cases) {
        Memory stream(data, 5u);
        stream.seek(2, S_BEG);
        if (c.result >= 0) {
            EXPECT_EQ(c.result, stream.seek(c.offset, c.type));
            EXPECT_EQ(c.result, stream.tell());
            continue;
        }
        try {
            stream.seek(c.offset, c.type);
            ADD_FAILURE() << "no bad_seek for " << c.message;
        } catch (const bad_seek &e) {
            EXPECT_STREQ(c.message, e.what());
        }
        // A refused seek must not move the position.
        EXPECT_EQ(2, stream.tell());
    }

    Memory stream(data, 5u);
    try {
        // An origin that is none of the three is a wrong argument, not a position outside the
        // data, hence the other exception type.
        stream.seek(0, SeekType(3));
        ADD_FAILURE() << "no invalid_argument";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ("Memory::seek", e.what());
    }
}

TEST(MemoryTest, WriteStopsAtEnd)
{
    // One byte more than the stream is given, so that a write past its end would show.
    char data[4] = {};
    Memory stream(data, 3u, M_RDWR);
    EXPECT_EQ(2u, stream.write("ab", 2));
    // Only 'c' still fits after "ab".
    EXPECT_EQ(1u, stream.write("cd", 2));
    EXPECT_EQ(0u, stream.write("e", 1));
    EXPECT_EQ(0u, stream.put('f'));
    // Running out of room for writes is not the end of the data.
    EXPECT_FALSE(stream.eof());
    EXPECT_EQ(std::string("abc\0", 4), std::string(data, 4)) << "the range never grows";

    stream.seek(1, S_BEG);
    EXPECT_EQ(1u, stream.put('X'));
    // Reads and writes share one position: put moved it from 1 to 2.
    EXPECT_EQ('c', stream.get());
    EXPECT_EQ("aXc", std::string(data, 3));
}

TEST(MemoryTest, AccessFollowsMode)
{
    const char data[] = "ab";
    Memory reader(data, 2u);
    EXPECT_THROW(reader.put('x'), invalid_access);
    EXPECT_THROW(reader.write("x", 1), invalid_access);

    char buffer[2];
    Memory writer(buffer, buffer + 2, M_WRITE);
    EXPECT_THROW(writer.get(), invalid_access);
    std::string line;
    EXPECT_THROW(writer.getline(line), invalid_access);
}

TEST(MemoryTest, Getline)
{
    // A line, an empty line and a last line without a newline.
    const char data[] = "a\n\nb";
    Memory stream(data, data + 4);
    std::string line;
    EXPECT_TRUE(stream.getline(line));
    EXPECT_EQ("a", line);
    EXPECT_TRUE(stream.getline(line));
    EXPECT_EQ("", line);
    EXPECT_TRUE(stream.getline(line));
    EXPECT_EQ("b", line);
    // The last line ran up to the end of the range, but only the next call finds nothing left.
    EXPECT_FALSE(stream.eof());
    line = "kept";
    EXPECT_FALSE(stream.getline(line));
    EXPECT_EQ("kept", line);
    EXPECT_TRUE(stream.eof());
}

TEST(MemoryTest, EmptyRange)
{
    // A named unsigned, since a literal 0 could also be a null end pointer and make the
    // constructor call ambiguous.
    const unsigned size = 0;
    Memory stream(nullptr, size);
    char byte;
    EXPECT_EQ(0u, stream.read(&byte, 1));
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(0, stream.seek(0, S_END));
}

} // namespace
} // namespace Qor::IO
