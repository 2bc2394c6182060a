#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/testdir.h"
#include "io/teststream.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every allocation of a call on a buffered stream made to fail in turn: no byte may be lost or
// read twice, so that the calls after it give what an untouched stream gives.

namespace Qor::IO {
namespace {

using Testing::AllocationHooks;

// Lines shorter and longer than the buffers, each long enough to allocate.
std::vector<std::string> sample_lines(std::size_t longest)
{
    return {std::string(20, 'a'), std::string(longest, 'b'), std::string(longest / 2, 'c'), "",
            std::string(40, 'd')};
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return text;
}

// What the line held before getline: it must not pass for bytes taken.
const std::string old_line = "a line read before, long enough to be on the heap";

// Reads the lines from the stream; a line that a failed getline had begun completes it.
void expect_lines(Base &stream, std::string begun, const std::vector<std::string> &lines,
                  std::size_t first)
{
    std::string line;
    for (std::size_t i = first; i < lines.size(); ++i) {
        ASSERT_TRUE(stream.getline(line));
        EXPECT_EQ(begun + line, lines[i]) << "line " << i;
        begun.clear();
    }
    EXPECT_FALSE(stream.getline(line));
}

TEST(BufferedErrorPaths, AGetlineThatThrowsKeepsWhatItTookInTheLine)
{
    const std::vector<std::string> lines = sample_lines(50);
    struct Reading {
        TestStream below;
        Buffered buffered;
        std::string line = old_line;
        explicit Reading(const std::string &text)
            : below(text)
            , buffered(below, 16)
        {}
    };
    for (std::size_t first = 0; first < lines.size(); ++first) {
        SCOPED_TRACE(first);
        const auto reading_line = [&] {
            auto reading = std::make_unique<Reading>(joined(lines));
            std::string skipped;
            for (std::size_t i = 0; i < first; ++i)
                reading->buffered.getline(skipped);
            return reading;
        };
        AllocationHooks::fail_each_in_turn(
            reading_line, [](auto &reading) { reading->buffered.getline(reading->line); },
            [&](auto &reading, std::size_t) {
                expect_lines(reading->buffered, reading->line, lines, first);
            });
    }
}

TEST(BufferedErrorPaths, AFileGetlineThatThrowsKeepsItsPositionWithTheBytesItTook)
{
    TestDir dir;
    const std::vector<std::string> lines = sample_lines(BufferedFile::buffer_size + 100);
    const std::string path = dir.create("lines", joined(lines));
    struct Reading {
        explicit Reading(const std::string &path)
            : file(path)
        {}
        BufferedFile file;
        std::string line = old_line;
    };
    for (std::size_t first = 0; first < 3; ++first) {
        SCOPED_TRACE(first);
        SeekOffset start = 0;
        for (std::size_t i = 0; i < first; ++i)
            start += static_cast<SeekOffset>(lines[i].size() + 1);
        const auto reading_line = [&] {
            auto reading = std::make_unique<Reading>(path);
            std::string skipped;
            for (std::size_t i = 0; i < first; ++i)
                reading->file.getline(skipped);
            return reading;
        };
        AllocationHooks::fail_each_in_turn(
            reading_line, [](auto &reading) { reading->file.getline(reading->line); },
            [&](auto &reading, std::size_t) {
                EXPECT_EQ(reading->file.tell(),
                          start + static_cast<SeekOffset>(reading->line.size()));
                expect_lines(reading->file, reading->line, lines, first);
            });
    }
}

// Output that the stream below fails to take stays buffered, and a write that throws took
// none of its bytes.
TEST(BufferedErrorPaths, AWriteThatThrowsTakesNothingAndLosesNothing)
{
    const std::vector<std::string> pieces = {std::string(5, 'p'), std::string(30, 'q'),
                                             std::string(12, 'r'), std::string(3, 's')};
    struct Writing {
        TestStream below;
        Buffered buffered{below, 16};
    };
    for (std::size_t first = 0; first < pieces.size(); ++first) {
        SCOPED_TRACE(first);
        const auto writing_piece = [&] {
            auto writing = std::make_unique<Writing>();
            for (std::size_t i = 0; i < first; ++i)
                writing->buffered.write(pieces[i].data(), static_cast<unsigned>(pieces[i].size()));
            return writing;
        };
        const auto write_rest = [&](Buffered &buffered) {
            for (std::size_t i = first; i < pieces.size(); ++i)
                buffered.write(pieces[i].data(), static_cast<unsigned>(pieces[i].size()));
            buffered.flush();
        };
        AllocationHooks::fail_each_in_turn(
            writing_piece, [&](auto &writing) { write_rest(writing->buffered); },
            [&](auto &writing, std::size_t) {
                // Each piece is written whole or not at all: find where the failure stopped.
                const std::string &taken = writing->below.data;
                std::string written;
                for (std::size_t i = 0; i < pieces.size(); ++i)
                    written += pieces[i];
                writing->buffered.flush();
                std::size_t done = 0;
                std::string prefix;
                while (done < pieces.size() && prefix != taken)
                    prefix += pieces[done++];
                ASSERT_EQ(prefix, taken) << "a piece written in part or twice";
                for (std::size_t i = done; i < pieces.size(); ++i)
                    writing->buffered.write(pieces[i].data(),
                                            static_cast<unsigned>(pieces[i].size()));
                writing->buffered.flush();
                EXPECT_EQ(writing->below.data, written);
            });
    }
}

} // namespace
} // namespace Qor::IO
