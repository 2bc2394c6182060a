/*
 * Checks a Buffered laid over a stream whose contents are known, mostly with a capacity of 4 or 8
 * bytes so that a few letters cross its limits. Calls go in through the buffer, and the checks
 * look at what came out below: the stored data and, through the counters reads and writes, how
 * often the buffer had to go there. Some tests also move the stream below directly, and pending
 * output and read-ahead have to follow. The counts depend on the capacity given to the Buffered,
 * so changing one means working them out again.
 */
#include "io/buffered.h"
#include "io/flushlistener.h"
#include "io/memory.h"
#include "io/teststream.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// The letters cycle through A to Z, so a lost, doubled or misplaced byte shows up in a comparison.
// first continues an earlier run: bytes(23) ends in W, and bytes(10, 23) gives XYZABCDEFG.
std::string bytes(unsigned count, unsigned first = 0)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i)
        text += char('A' + (first + i) % 26);
    return text;
}

TEST(BufferedTest, WritesAtBufferBoundaries)
{
    TestStream below;
    Buffered buffered(below, 8);
    // Seven bytes leave one of the eight places free, so nothing goes below yet.
    EXPECT_EQ(7u, buffered.write("1234567", 7));
    EXPECT_EQ(0u, below.writes);
    EXPECT_EQ(1u, buffered.write("8", 1)) << "a write that would fill the buffer flushes first";
    EXPECT_EQ("1234567", below.data);
    EXPECT_EQ(1u, buffered.get_current_size());

    const std::string big = bytes(20);
    // The pending 8 goes out first to keep the order, then the 20 bytes in one call; with the
    // earlier flush of seven that makes three writes below.
    EXPECT_EQ(20u, buffered.write(big.data(), 20));
    EXPECT_EQ("12345678" + big, below.data) << "large writes bypass the buffer";
    EXPECT_EQ(3u, below.writes);

    for (char c : std::string("abcdefgh"))
        EXPECT_EQ(1u, buffered.put(c));
    EXPECT_EQ(8u, buffered.get_current_size()) << "put may fill the last byte";
    // The buffer is full with a to h, so the ninth character pushes those eight out and stays
    // behind alone until the flush.
    EXPECT_EQ(1u, buffered.put('i'));
    EXPECT_EQ("12345678" + big + "abcdefgh", below.data);
    buffered.flush();
    EXPECT_EQ("12345678" + big + "abcdefghi", below.data);
}

TEST(BufferedTest, ReadsAtBufferBoundaries)
{
    TestStream below(bytes(100));
    Buffered buffered(below, 8);
    char data[100];
    EXPECT_EQ(3u, buffered.read(data, 3));
    EXPECT_EQ(1u, below.reads);
    EXPECT_EQ(5u, buffered.get_current_size());
    // Five bytes come from the buffer and the other 15, more than it can hold, from the second
    // read below: 3 + 20 = 23 delivered.
    EXPECT_EQ(20u, buffered.read(data + 3, 20));
    EXPECT_EQ(2u, below.reads) << "the rest of a large read goes straight below";
    EXPECT_EQ(0u, buffered.get_current_size());
    EXPECT_EQ(bytes(23), std::string(data, 23));

    // A short request past the buffered bytes refills the buffer once.
    EXPECT_EQ(4u, buffered.read(data, 4));
    // The request before left 4 of its 8 fetched bytes; they are used up here, and a fourth read
    // below supplies the other 2.
    EXPECT_EQ(6u, buffered.read(data + 4, 6));
    EXPECT_EQ(4u, below.reads);
    EXPECT_EQ(bytes(10, 23), std::string(data, 10));
}

TEST(BufferedTest, EndOfFileMirrorsBelow)
{
    TestStream below("abc\nde");
    Buffered buffered(below, 4);
    std::string line;
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ("abc", line);
    // The last line has no newline. The end of the data closes it, so getline still succeeds, with
    // eof already set.
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ("de", line);
    EXPECT_TRUE(buffered.eof());
    EXPECT_FALSE(buffered.getline(line));
    EXPECT_EQ(-1, buffered.get());

    // Moving below drops the read-ahead and the end: the data can be read again.
    below.seek(1, S_BEG);
    EXPECT_FALSE(buffered.eof());
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ("bc", line);
}

TEST(BufferedTest, TellsItsEndOncePerReachingIt)
{
    TestStream below("abcdef");
    Buffered buffered(below, 4);
    int told = 0;
    // The check inside the listener makes sure that eof is set before the signal goes out.
    buffered.signal_end_of_file.connect([&] {
        EXPECT_TRUE(buffered.eof());
        ++told;
    });
    char data[8];
    EXPECT_EQ(4u, buffered.read(data, 4));
    // The refill brings e and f. That is fewer bytes than asked for but not none, so the end stays
    // unknown until a read below returns nothing.
    EXPECT_EQ(2u, buffered.read(data, 3));
    EXPECT_EQ(0, told) << "delivering the last bytes does not end the stream";
    EXPECT_EQ(0u, buffered.read(data, 3));
    EXPECT_TRUE(buffered.eof());
    EXPECT_EQ(-1, buffered.get());
    EXPECT_EQ(0u, buffered.read(data, 3));
    EXPECT_EQ(1, told);

    // Reached again after below moved: told again, by a read that takes the window's last bytes.
    below.seek(3, S_BEG);
    EXPECT_FALSE(buffered.eof());
    EXPECT_EQ(1u, buffered.read(data, 1));
    // The read of d fetched def, so e and f are in the window. Taking both still leaves 6 bytes
    // wanted, and the read below for them finds the end within the same call.
    EXPECT_EQ(2u, buffered.read(data, 8));
    EXPECT_EQ("ef", std::string(data, 2));
    EXPECT_TRUE(buffered.eof());
    EXPECT_EQ(2, told);
}

// A listener that throws: the read that found the end delivers nothing, and the next read
// that finds it tells it again.
TEST(BufferedTest, AnEndWhoseListenerThrowsIsToldAgain)
{
    TestStream below("abcdef");
    Buffered buffered(below, 4);
    int told = 0;
    buffered.signal_end_of_file.connect([&] {
        if (++told == 1)
            throw std::runtime_error("listener");
    });
    char data[8];
    EXPECT_EQ(4u, buffered.read(data, 4));
    EXPECT_EQ('e', buffered.get());
    // f is in the window when this read goes below for more and meets the end. The exception must
    // not cost that byte, so it stays readable and eof stays unset.
    EXPECT_THROW(buffered.read(data, 8), std::runtime_error);
    EXPECT_FALSE(buffered.eof());
    EXPECT_EQ(1u, buffered.read(data, 8)) << "the last byte is still there";
    EXPECT_EQ('f', data[0]);
    EXPECT_TRUE(buffered.eof());
    EXPECT_EQ(2, told);
    EXPECT_EQ(-1, buffered.get());
    EXPECT_EQ(2, told);
}

TEST(BufferedTest, GetlineAcrossRefills)
{
    // Thirty letters need several refills of 8, two newlines in a row make an empty line, and the
    // text ends without a newline.
    const std::string text = bytes(30) + "\n" + bytes(5) + "\n\nlast";
    Memory below(text.data(), unsigned(text.size()));
    Buffered buffered(below, 8);
    std::string line;
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ(bytes(30), line);
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ(bytes(5), line);
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ("", line);
    EXPECT_TRUE(buffered.getline(line));
    EXPECT_EQ("last", line);
    EXPECT_FALSE(buffered.getline(line));
}

TEST(BufferedTest, FlushRepeatsShortWrites)
{
    TestStream below;
    below.max_write = 3;
    Buffered buffered(below, 16);
    buffered.write("0123456789", 10);
    buffered.flush();
    EXPECT_EQ("0123456789", below.data);
    // Ten bytes at no more than 3 a call: 3 + 3 + 3 + 1.
    EXPECT_EQ(4u, below.writes);
    EXPECT_EQ(0u, buffered.get_current_size());
}

TEST(BufferedTest, FlushKeepsWhatBelowRefused)
{
    TestStream below;
    below.max_write = 4;
    Buffered buffered(below, 16);
    buffered.write("0123456789", 10);
    // Repeating a write that takes zero bytes would never finish, so flush has to give up with an
    // error and hold on to all ten bytes.
    below.max_write = 0;
    try {
        buffered.flush();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ("Couldn't flush all data", e.what());
    }
    EXPECT_EQ(10u, buffered.get_current_size());

    // Accepting below again, the kept bytes go out in order before newer ones.
    below.max_write = 4;
    buffered.flush();
    EXPECT_EQ("0123456789", below.data);

    below.max_write = 0;
    buffered.write("abcdef", 6);
    EXPECT_THROW(buffered.flush(), std::runtime_error);
    below.max_write = 2;
    // Six kept bytes and two new ones fit in 16, so this write need not flush; the next flush
    // sends the eight, two at a time.
    buffered.write("gh", 2);
    buffered.flush();
    EXPECT_EQ("0123456789abcdefgh", below.data);
}

TEST(BufferedTest, DestructorWritesPendingAndSwallowsErrors)
{
    TestStream below;
    {
        Buffered buffered(below, 16);
        buffered.write("abc", 3);
    }
    EXPECT_EQ("abc", below.data);
    below.max_write = 0;
    // An exception leaving the destructor would end the program, so the failure to write def has
    // to stay inside it.
    EXPECT_NO_THROW({
        Buffered buffered(below, 16);
        buffered.write("def", 3);
    });
}

TEST(BufferedTest, WriteThenReadWritesFirst)
{
    TestStream below("0123456789");
    Buffered buffered(below, 8);
    buffered.write("ab", 2);
    EXPECT_EQ(0u, below.writes);
    // ab has to take offsets 0 and 1 first, so that the read starts at 2.
    EXPECT_EQ('2', buffered.get());
    EXPECT_EQ("ab23456789", below.data);
}

TEST(BufferedTest, ReadThenWriteContinuesAtReadPosition)
{
    TestStream below("0123456789");
    Buffered buffered(below, 8);
    char data[3];
    EXPECT_EQ(3u, buffered.read(data, 3));
    EXPECT_EQ(8, below.tell()) << "below has read ahead";
    // Five of the 8 bytes fetched were not delivered, so below goes back from 8 to 3 before XY is
    // written there.
    buffered.write("XY", 2);
    buffered.flush();
    EXPECT_EQ("012XY56789", below.data);
    EXPECT_EQ('5', buffered.get());
}

TEST(BufferedTest, FlushOnBelowSignal)
{
    TestStream below("0123456789");
    Buffered buffered(below, 8);
    buffered.write("ab", 2);
    below.seek(5, S_BEG);
    EXPECT_EQ("ab23456789", below.data) << "pending output goes out before below moves";
    EXPECT_EQ('5', buffered.get());
    below.seek(0, S_BEG);
    EXPECT_EQ('a', buffered.get()) << "read-ahead is dropped when below moves";
    // Reading a left below at 8 but the reader at 1. The move counts from 1, so it ends at 3 and
    // not at 10.
    below.seek(2, S_CUR);
    EXPECT_EQ('3', buffered.get()) << "below is put back where the reader stopped first";
}

// A move of below that fails before the buffer was told of it leaves the buffer as the last
// move that it was told of did: there, away from the end reached before.
TEST(BufferedTest, AMoveThatFailsBeforeTheBufferIsToldLeavesItAsTheLastMove)
{
    TestStream below("abc");
    bool refusing = false;
    FlushListener refuser;
    // Connected before the buffer is made, so the refuser is called first and its exception keeps
    // the news of the move from the buffer.
    refuser.connect(below, [&] {
        if (refusing)
            throw std::runtime_error("refused");
    });
    Buffered buffered(below, 16);
    char data[8];
    EXPECT_EQ(3u, buffered.read(data, 8));
    EXPECT_EQ(0u, buffered.read(data, 8));
    EXPECT_TRUE(buffered.eof());
    below.seek(1, S_BEG);
    EXPECT_FALSE(buffered.eof());
    refusing = true;
    EXPECT_THROW(below.seek(2, S_BEG), std::runtime_error);
    EXPECT_FALSE(buffered.eof());
    EXPECT_EQ(2u, buffered.read(data, 8));
    EXPECT_EQ("bc", std::string(data, 2));
}

TEST(BufferedTest, CapacityZeroPassesEverythingThrough)
{
    TestStream below("abcdef");
    Buffered buffered(below, 0);
    char data[2];
    EXPECT_EQ(2u, buffered.read(data, 2));
    EXPECT_EQ('c', buffered.get());
    // With no room to read ahead, the read and the get cost one call below each, as do the put and
    // the write further down.
    EXPECT_EQ(2u, below.reads);
    EXPECT_EQ(1u, buffered.put('X'));
    EXPECT_EQ(2u, buffered.write("YZ", 2));
    EXPECT_EQ(2u, below.writes);
    EXPECT_EQ("abcXYZ", below.data);
    EXPECT_EQ(0u, buffered.get_current_size());
    EXPECT_EQ(-1, buffered.get());
    EXPECT_TRUE(buffered.eof());
}

TEST(BufferedTest, TakesModeOfBelow)
{
    TestStream below("", M_READ | M_NONBLOCK);
    // The mode is taken over whole, the non-blocking bit along with the access bit.
    Buffered buffered(below, 8);
    EXPECT_EQ(M_READ | M_NONBLOCK, buffered.get_mode());
}

} // namespace
} // namespace Qor::IO
