/*
 * Tests ZlibCompressed in both directions over memory, files and a TestStream that stalls or fails
 * on demand. Most tests send text through compress() and back through decompress(), whose
 * read_rest() also checks how the stream ends. sample() gives text that shrinks well, noise()
 * bytes that do not, for tests that need output to reach below during a write. The error tests
 * compare exact messages and then go on using the stream, since its state after a failure matters
 * as much as the error.
 */
#include "io/bufferedfile.h"
#include "io/invalid_access.h"
#include "io/memory.h"
#include "io/testdir.h"
#include "io/teststream.h"
#include "io/zlib_error.h"
#include "io/zlibcompressed.h"

#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

std::string compress(const std::string &text, int level = 9)
{
    TestStream below;
    {
        ZlibCompressed writer(below, M_WRITE, level);
        EXPECT_EQ(text.size(), writer.write(text.data(), text.size()));
    }
    // The writer is gone by now: its destructor ran deflate with Z_FINISH, without which the data
    // would lack its end.
    return below.data;
}

// Reads the rest in pieces of the given size; the error of the stream passes through.
std::string read_rest(ZlibCompressed &reader, unsigned piece = 100)
{
    std::string text;
    std::string buffer(piece, '\0');
    while (unsigned n = reader.read(buffer.data(), piece))
        text.append(buffer, 0, n);
    // A read of 0 can also mean that below has nothing yet; eof() tells the two apart.
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(0u, reader.read(buffer.data(), piece)) << "the end is final";
    return text;
}

std::string decompress(Base &below, unsigned piece = 100)
{
    // The level has no effect here, as a reader never passes it to zlib.
    ZlibCompressed reader(below, M_READ, 9);
    return read_rest(reader, piece);
}

std::string decompress(const std::string &data, unsigned piece = 100)
{
    Memory below(data.data(), unsigned(data.size()));
    return decompress(below, piece);
}

std::string sample(unsigned size)
{
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i * i % 997) + "\n";
    // Cuts the last line wherever size falls.
    text.resize(size);
    return text;
}

std::string noise(unsigned size)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string text(size, '\0');
    for (char &c : text)
        c = char(random());
    return text;
}

TEST(ZlibCompressedTest, RoundTrips)
{
    // For the empty text no input reaches deflate, and the destructor alone puts out a complete,
    // empty stream.
    for (const std::string &text : {std::string(), std::string("short text"), sample(10000)}) {
        EXPECT_EQ(text, decompress(compress(text)));
        EXPECT_EQ(text, decompress(compress(text, 1), 1)) << "byte by byte";
    }
    const std::string random = noise(50000);
    // Compared outside EXPECT_EQ, which would print 50000 binary bytes on a failure.
    EXPECT_TRUE(random == decompress(compress(random), 7000));
}

TEST(ZlibCompressedTest, GetAndReadInterleave)
{
    // More than three read windows of 16384 bytes, so the window has to be refilled on the way.
    const std::string text = sample(50000);
    const std::string data = compress(text);
    Memory below(data.data(), unsigned(data.size()));
    ZlibCompressed reader(below, M_READ, 9);
    std::string got;
    char buffer[3000];
    while (!reader.eof()) {
        // The first get() inflates a whole window ahead. The read() after it must begin with the
        // rest of that window; a byte lost or given twice would shift all that follows.
        for (int i = 0; i < 7; ++i)
            if (const int c = reader.get(); c != -1)
                got += char(c);
        got.append(buffer, reader.read(buffer, sizeof(buffer)));
        std::string line;
        // The line comes without its newline, which is put back except at the end of the stream.
        if (reader.getline(line))
            got += line + (reader.eof() ? "" : "\n");
    }
    EXPECT_TRUE(got == text);
    EXPECT_EQ(-1, reader.get());
}

TEST(ZlibCompressedTest, LargeWriteGoesBelowInPieces)
{
    TestStream below;
    const std::string text = noise(10000);
    {
        ZlibCompressed writer(below, M_WRITE, 9);
        EXPECT_EQ(10000u, writer.write(text.data(), 10000));
    }
    // 1024 is the writer's buffer size, the most it can hand below at once. The noise does not
    // shrink, so 10000 bytes need about ten such writes.
    EXPECT_LE(below.largest_write, 1024u);
    EXPECT_GT(below.writes, 1u);
    EXPECT_TRUE(text == decompress(below.data));
}

TEST(ZlibCompressedTest, HeaderOfLevel)
{
    struct Case {
        int level;
        std::string header;
    };
    // The second byte holds a coarse class of the level, so 0 and 1 share one; -1 is zlib's
    // default level.
    const Case cases[] = {{9, "\x78\xda"}, {1, "\x78\x01"}, {-1, "\x78\x9c"}, {0, "\x78\x01"}};
    for (const Case &c : cases)
        EXPECT_EQ(c.header, compress("abc", c.level).substr(0, 2)) << c.level;

    TestStream below;
    try {
        // Levels end at 9. The constructor throws, so no destructor runs for this writer.
        ZlibCompressed writer(below, M_WRITE, 10);
        ADD_FAILURE() << "no zlib_error";
    } catch (const zlib_error &e) {
        EXPECT_STREQ("deflateInit: stream error", e.what());
    }
}

TEST(ZlibCompressedTest, TrailingBytesAreIgnored)
{
    const std::string text = sample(3000);
    // Once inflate reports the end, stream_end_ stops the loop, and the rest stays unread in the
    // buffer.
    EXPECT_EQ(text, decompress(compress(text) + "trailing garbage"));
}

TEST(ZlibCompressedTest, TruncatedDataIsAnError)
{
    const std::string text = sample(3000);
    const std::string data = compress(text);
    // Cutting 1 or 2 bytes hits the checksum at the end, when all the text may already be out; the
    // last cut leaves a single byte of the header.
    for (std::size_t cut : {std::size_t(1), std::size_t(2), data.size() / 2, data.size() - 1}) {
        Memory below(data.data(), unsigned(data.size() - cut));
        ZlibCompressed reader(below, 9);
        std::string delivered;
        char buffer[256];
        try {
            while (unsigned n = reader.read(buffer, sizeof(buffer)))
                delivered.append(buffer, n);
            ADD_FAILURE() << "no error with " << cut << " bytes cut";
        } catch (const zlib_error &e) {
            EXPECT_STREQ("inflate: buffer error", e.what());
        }
        EXPECT_FALSE(reader.eof());
        EXPECT_EQ(text.substr(0, delivered.size()), delivered);
        // truncated_ stays set, so a later read throws again instead of returning 0.
        EXPECT_THROW(reader.read(buffer, 1), zlib_error) << "the error is final";
    }
}

TEST(ZlibCompressedTest, GarbageIsAnError)
{
    // The first two bytes, 0x7468, are no multiple of 31, as a zlib header must be, so the first
    // read fails.
    const std::string data = "this is not zlib data";
    Memory below(data.data(), unsigned(data.size()));
    ZlibCompressed reader(below, 9);
    char buffer[16];
    try {
        reader.read(buffer, sizeof(buffer));
        ADD_FAILURE() << "no zlib_error";
    } catch (const zlib_error &e) {
        EXPECT_STREQ("inflate: data error", e.what());
    }
}

TEST(ZlibCompressedTest, BelowWithoutDataYet)
{
    const std::string data = compress("abc");
    TestStream below(data, M_READ);
    // below now returns 0 without reporting its end, which the reader must not take for
    // truncation.
    below.max_read = 0;
    ZlibCompressed reader(below, 9);
    char buffer[8];
    EXPECT_EQ(0u, reader.read(buffer, 8));
    EXPECT_FALSE(reader.eof());
    below.max_read = ~0u;
    EXPECT_EQ(3u, reader.read(buffer, 8));
}

// With nothing inflated, there is nothing to deliver first: the error of below is thrown at
// once, not held while the read returns 0 short of the end.
TEST(ZlibCompressedTest, BelowFailingBeforeAnyByteInflatedThrowsAtOnce)
{
    const std::string text = sample(3000);
    const std::string data = compress(text);
    for (const bool by_get : {false, true}) {
        SCOPED_TRACE(by_get ? "get" : "read");
        TestStream below(data, M_READ);
        ZlibCompressed reader(below, 9);
        // The failing call throws before below moves its position, so no compressed byte is lost
        // and the same reader can go on to the full text.
        below.fail_at_call = 1;
        char buffer[100];
        if (by_get)
            EXPECT_THROW(reader.get(), TestStream::failure);
        else
            EXPECT_THROW(reader.read(buffer, sizeof(buffer)), TestStream::failure);
        EXPECT_TRUE(read_rest(reader) == text);
    }
}

TEST(ZlibCompressedTest, BelowThatStopsTakingOutput)
{
    TestStream below;
    below.max_write = 0;
    // More than zlib holds back, so output must reach below before all is taken.
    const std::string text = noise(200000);
    // The first write ends when the full buffer cannot be emptied. The second stops at that
    // pending output before deflate runs and takes nothing. The destructor gives up in the same
    // way instead of looping.
    EXPECT_NO_THROW({
        ZlibCompressed writer(below, M_WRITE, 9);
        EXPECT_LT(writer.write(text.data(), text.size()), text.size());
        EXPECT_EQ(0u, writer.write(text.data(), text.size()));
    });
}

TEST(ZlibCompressedTest, WriteThatBelowFailsKeepsNoneOfTheCallersBytes)
{
    struct Failing : TestStream {
        bool fail = true;
        unsigned do_write(const char *bytes, unsigned size) override
        {
            // Fails each write until switched off, where fail_at_call would fail a single one.
            if (fail)
                throw std::runtime_error("disk full");
            return TestStream::do_write(bytes, size);
        }
    };
    Failing below;
    const std::string text = noise(200000);
    std::string memory = text;
    {
        ZlibCompressed writer(below, M_WRITE, 9);
        EXPECT_THROW(writer.write(memory.data(), memory.size()), std::runtime_error);
        // The caller reuses its memory; the writer must not compress it later.
        memory.assign(memory.size(), 'Z');
        // Lets the destructor finish the stream with the bytes that deflate took before the
        // failure. The 'Z's lie where the writer's input was, so a pointer kept to it would bring
        // them into the output.
        below.fail = false;
    }
    const std::string delivered = decompress(below.data);
    EXPECT_LT(delivered.size(), text.size());
    EXPECT_TRUE(text.starts_with(delivered));
}

TEST(ZlibCompressedTest, Modes)
{
    struct Case {
        Mode below;
        Mode asked; // 0: the mode of below
        const char *refused;
    };
    // The error names the mode asked for, or that of below where none was given. M_NONBLOCK and
    // M_APPEND are masked out before the direction is checked.
    const Case cases[] = {
        {M_RDWR, Mode(0), "read-write"},
        {M_RDWR, M_RDWR, "read-write"},
        {M_READ, M_WRITE, "write"},
        {M_WRITE, M_READ, "read"},
        {Mode(0), Mode(0), "generic"},
        {M_READ | M_NONBLOCK, Mode(0), nullptr},
        {M_RDWR, M_WRITE | M_APPEND, nullptr},
    };
    for (const Case &c : cases) {
        TestStream below("", c.below);
        try {
            // The chosen constructor builds stream in place; the class cannot be copied or moved.
            ZlibCompressed stream =
                c.asked ? ZlibCompressed(below, c.asked, 9) : ZlibCompressed(below, 9);
            EXPECT_EQ(nullptr, c.refused);
            EXPECT_TRUE(stream.get_mode() == M_READ || stream.get_mode() == M_WRITE);
        } catch (const invalid_access &e) {
            EXPECT_STREQ(c.refused, e.what());
        }
    }
}

TEST(ZlibCompressedTest, ThroughAFileWithSync)
{
    TestDir dir;
    const std::string text = noise(8000);
    {
        File file(dir.path("data.z"), M_WRITE);
        ZlibCompressed writer(file, 9);
        EXPECT_EQ(8000u, writer.write(text.data(), 8000));
        // The file tells its listeners before syncing, and the writer answers with a Z_SYNC_FLUSH.
        file.sync();
        // Everything written so far can be read back before the stream is finished.
        BufferedFile partial(dir.path("data.z"));
        ZlibCompressed reader(partial, 9);
        std::string delivered(8000, '\0');
        unsigned total = 0;
        // Stops at exactly 8000 bytes: the stream has no end yet, and reading on would throw as
        // for truncated data.
        while (total < 8000) {
            const unsigned n = reader.read(delivered.data() + total, 8000 - total);
            // Leaves the test where a read brings nothing, which would otherwise loop for ever.
            ASSERT_NE(0u, n);
            total += n;
        }
        EXPECT_TRUE(delivered == text);
    }
    // The writer was declared after its file and so went first, putting the stream's end into a
    // file still open.
    BufferedFile file(dir.path("data.z"));
    EXPECT_TRUE(text == decompress(file, 512));
}

} // namespace
} // namespace Qor::IO
