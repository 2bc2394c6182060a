/*
 * Tests what the stream base class does by itself: access checks, the end-of-file state, the
 * default getline, get and put, and the signal sent on destruction. TestStream stands in for a
 * real stream: it keeps its bytes in a string, can limit how much a read delivers, and lets the
 * tests call members that Base protects. The messages of bad_seek and the formatted print are
 * checked along the way.
 */
#include "io/bad_seek.h"
#include "io/invalid_access.h"
#include "io/print.h"
#include "io/teststream.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// One shared bit is enough: asking M_RDWR (3) of an M_READ (1) stream passes because 3 & 1 is 1,
// while M_APPEND (4) shares nothing with it and is refused.
TEST(BaseTest, CheckAccessComparesModeBits)
{
    struct Case {
        Mode mode;
        Mode asked;
        const char *refused; // nullptr: allowed
    };
    const Case cases[] = {
        {M_READ, M_READ, nullptr},       {M_READ, M_WRITE, "write"},
        {M_WRITE, M_READ, "read"},       {M_RDWR, M_READ, nullptr},
        {M_READ, M_RDWR, nullptr},       {M_WRITE | M_APPEND, M_WRITE, nullptr},
        {Mode(0), M_RDWR, "read-write"}, {M_READ, M_APPEND, "generic"},
    };
    for (const Case &c : cases) {
        TestStream stream("", c.mode);
        SCOPED_TRACE(testing::Message() << c.mode << " asked " << c.asked);
        if (!c.refused) {
            EXPECT_NO_THROW(stream.check_access(c.asked));
            continue;
        }
        try {
            stream.check_access(c.asked);
            ADD_FAILURE() << "no invalid_access";
        } catch (const invalid_access &e) {
            EXPECT_STREQ(c.refused, e.what());
        }
    }
}

// The second set_eof finds the flag already set and stays silent. Seeking back clears it, so
// reaching the end again counts as a new transition.
TEST(BaseTest, EndOfFileSignalOncePerTransition)
{
    TestStream stream;
    int emitted = 0;
    stream.signal_end_of_file.connect([&] { ++emitted; });
    EXPECT_FALSE(stream.eof());
    stream.set_eof();
    stream.set_eof();
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(1, emitted);
    stream.seek(0, S_BEG);
    EXPECT_FALSE(stream.eof());
    stream.set_eof();
    EXPECT_EQ(2, emitted);
}

std::vector<std::string> read_lines(Base &stream, std::string &last)
{
    std::vector<std::string> lines;
    // A value no stream delivers, so that the caller can tell whether the failing call cleared the
    // line.
    last = "untouched";
    while (stream.getline(last))
        lines.push_back(last);
    return lines;
}

// A final newline ends its line and starts no further one, so "ab\ncd" and "ab\ncd\n" give the
// same two lines. A lone newline still counts as one empty line.
TEST(BaseTest, DefaultGetline)
{
    struct Case {
        std::string data;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ab\ncd", {"ab", "cd"}},
        {"ab\ncd\n", {"ab", "cd"}},
        {"\n", {""}},
        {"\n\nx", {"", "", "x"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        TestStream stream(c.data);
        std::string last;
        EXPECT_EQ(c.lines, read_lines(stream, last)) << c.data;
        EXPECT_EQ("", last) << "the failing call empties the line";
        EXPECT_TRUE(stream.eof());
    }
}

TEST(BaseTest, DefaultGetlineWithoutEndReturnsWhatCame)
{
    // A stream that runs dry without reaching its end, like a non-blocking pipe.
    TestStream stream("ab");
    // Every read now delivers 0 bytes without reaching the end. getline returns true with an empty
    // line, so a loop that tests only its result would spin on such a stream.
    stream.max_read = 0;
    std::string line;
    EXPECT_TRUE(stream.getline(line));
    EXPECT_EQ("", line);
    EXPECT_FALSE(stream.eof());
}

// The byte 0xFF must come back as 255: passed on as a signed char it would be -1, the same as no
// byte.
TEST(BaseTest, DefaultGetAndPut)
{
    TestStream stream("\xff");
    EXPECT_EQ(255, stream.get());
    EXPECT_EQ(-1, stream.get());
    EXPECT_EQ(1u, stream.put('x'));
    EXPECT_EQ("\xffx", stream.data);

    TestStream reader("", M_READ);
    EXPECT_THROW(reader.put('x'), invalid_access);
}

// Offsets from the start carry no plus sign. The two extremes show that all 64 bits reach the
// text, the lowest value included, which has no positive counterpart.
TEST(BaseTest, BadSeekMessages)
{
    const SeekOffset big = std::numeric_limits<SeekOffset>::max();
    struct Case {
        SeekOffset offset;
        SeekType type;
        const char *message;
    };
    const Case cases[] = {
        {7, S_BEG, "7"},
        {-1, S_BEG, "-1"},
        {12, S_CUR, "CUR+12"},
        {0, S_CUR, "CUR+0"},
        {-3, S_END, "END-3"},
        {big, S_END, "END+9223372036854775807"},
        {std::numeric_limits<SeekOffset>::min(), S_CUR, "CUR-9223372036854775808"},
        {1, SeekType(5), "SeekType(5)"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.message, bad_seek(c.offset, c.type).what());
}

// Base emits in its own destructor, which C++ runs after that of the derived class; a listener
// therefore meets a stream whose derived part is gone. The list of events is declared outside the
// block because it must outlive the stream.
TEST(BaseTest, DeletedSignalFollowsConcreteDestructor)
{
    std::vector<std::string> events;
    struct Logged : TestStream {
        std::vector<std::string> &events;
        explicit Logged(std::vector<std::string> &events)
            : events(events)
        {}
        ~Logged() override { events.push_back("destructor"); }
    };
    {
        Logged stream(events);
        stream.signal_deleted.connect([&] { events.push_back("deleted"); });
    }
    EXPECT_EQ((std::vector<std::string>{"destructor", "deleted"}), events);
}

// Destructors are noexcept by default, so an allocation failure that escaped from the emission
// would end the whole test program. Base catches it, and the stream still goes away.
TEST(BaseTest, AStreamDestroyedWhereMemoryHasRunOutEndsNothing)
{
    const std::size_t walked = Testing::AllocationHooks::fail_each_in_turn(
        [] {
            auto stream = std::make_unique<TestStream>();
            stream->signal_deleted.connect([] {});
            return stream;
        },
        [](auto &stream) { stream.reset(); }, [](auto &, std::size_t) {});
    EXPECT_GT(walked, 0u);
}

// 1 << 40 needs more than 32 bits, so %d has to follow the type of its argument here; %s likewise
// takes a std::string as it is.
TEST(BaseTest, PrintWritesFormattedText)
{
    TestStream stream;
    print(stream, "%s=%d %s\n", "size", std::int64_t(1) << 40, std::string("bytes"));
    EXPECT_EQ("size=1099511627776 bytes\n", stream.data);
}

} // namespace
} // namespace Qor::IO
