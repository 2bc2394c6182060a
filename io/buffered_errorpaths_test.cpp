#include "io/bad_seek.h"
#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/memory.h"
#include "io/slice.h"
#include "io/testdir.h"
#include "io/teststream.h"
#include "io/zlibcompressed.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

// Every allocation of a call on a buffered stream made to fail in turn, and every call that a
// stream over another makes on it: no byte may be lost or read twice, nor put out twice, so
// that the calls after it give what an untouched stream gives.

namespace Qor::IO {
namespace {

using Testing::AllocationHooks;

// Lines shorter and longer than the buffers, each but the empty one longer than old_line
// below, so that taking it allocates.
std::vector<std::string> sample_lines(std::size_t longest)
{
    return {std::string(60, 'a'), std::string(longest, 'b'), std::string(longest / 2, 'c'), "",
            std::string(80, 'd')};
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
    const std::vector<std::string> lines = sample_lines(120);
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
            },
            {.fewest_failures = lines[first].empty() ? 0u : 1u});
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

// Reads in pieces of the sizes given, the last repeating, until a read delivers nothing, which
// must be at the end; a piece of 0 is a byte read with get(). The bytes go to a buffer
// allocated before.
struct PieceReader {
    std::vector<unsigned> pieces;
    std::string bytes = std::string(3 * BufferedFile::buffer_size, '\0');
    unsigned count = 0;
    unsigned reads = 0;

    void read_to_end(Base &stream)
    {
        while (count < bytes.size()) {
            const unsigned piece = pieces[std::min<std::size_t>(reads, pieces.size() - 1)];
            ++reads;
            const unsigned n = piece == 0 ? get(stream) : read(stream, piece);
            if (n == 0) {
                // An error held back must not pass for the end.
                EXPECT_TRUE(stream.eof()) << "nothing read short of the end, after " << count;
                return;
            }
            count += n;
        }
        ADD_FAILURE() << "more bytes than expected";
    }
    std::string delivered() const { return bytes.substr(0, count); }

private:
    unsigned read(Base &stream, unsigned size)
    {
        return stream.read(bytes.data() + count,
                           std::min(size, static_cast<unsigned>(bytes.size()) - count));
    }
    unsigned get(Base &stream)
    {
        const int c = stream.get();
        if (c == -1)
            return 0;
        bytes[count] = static_cast<char>(c);
        return 1;
    }
};

// The read that finds the end fails where telling it runs out of memory: no byte of it is
// lost, and the next read reaches the end and tells it to every listener, once.
TEST(BufferedErrorPaths, AReadThatFindsTheEndLosesNoByteAndTellsTheEnd)
{
    TestDir dir;
    const std::string text = "abcdefghij";
    const std::string path = dir.create("text", text);
    struct Reading {
        TestStream below;
        std::unique_ptr<Base> stream;
        PieceReader reader;
        int ends = 0;
    };
    const struct {
        const char *name;
        std::function<std::unique_ptr<Base>(TestStream &)> over;
    } streams[] = {
        {"file", [&](TestStream &) { return std::make_unique<BufferedFile>(path); }},
        {"buffered", [](TestStream &below) { return std::make_unique<Buffered>(below, 16); }}};
    // The end found with bytes read ahead in the window, for a read through the buffer and
    // one larger than it, and with the window empty.
    const std::vector<std::vector<unsigned>> cases = {
        {4}, {3, BufferedFile::buffer_size + 1}, {16}};
    for (const auto &stream : streams) {
        for (const std::vector<unsigned> &pieces : cases) {
            SCOPED_TRACE(testing::Message() << stream.name << ", first piece " << pieces[0]);
            const auto reading_text = [&] {
                auto reading = std::make_unique<Reading>();
                reading->below.data = text;
                reading->stream = stream.over(reading->below);
                reading->reader.pieces = pieces;
                reading->stream->signal_end_of_file.connect([r = reading.get()] { ++r->ends; });
                return reading;
            };
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                reading_text, [](auto &reading) { reading->reader.read_to_end(*reading->stream); },
                [&](auto &reading, std::size_t) {
                    reading->reader.read_to_end(*reading->stream);
                    EXPECT_EQ(reading->reader.delivered(), text);
                    EXPECT_TRUE(reading->stream->eof());
                    EXPECT_EQ(reading->ends, 1);
                    if (auto *file = dynamic_cast<BufferedFile *>(reading->stream.get())) {
                        EXPECT_EQ(file->tell(), static_cast<SeekOffset>(text.size()));
                    }
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

// Printable bytes that do not compress much, without newlines.
std::string noise_line(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string line(size, '\0');
    for (char &c : line)
        c = static_cast<char>('!' + random() % 90);
    return line;
}

std::string compressed(const std::string &text)
{
    TestStream below;
    {
        ZlibCompressed writer(below, M_WRITE, 9);
        writer.write(text.data(), static_cast<unsigned>(text.size()));
    }
    return below.data;
}

// Compressed beyond one read of the compressed stream, so that a read below finds the file's
// end after it took the last bytes.
TEST(BufferedErrorPaths, ACompressedFileReadByLinesReachesItsEnd)
{
    TestDir dir;
    const std::vector<std::string> lines = {noise_line(700, 1), "", noise_line(900, 2),
                                            noise_line(30, 3)};
    const std::string text = joined(lines);
    const std::string path = dir.create("text.z", compressed(text));
    ASSERT_GT(dir.content("text.z").size(), 1100u);
    struct Reading {
        Reading(const std::string &path, std::size_t size)
            : file(path)
        {
            delivered.reserve(size);
        }
        BufferedFile file;
        ZlibCompressed text{file, M_READ, 9};
        std::string line;
        // Within its capacity: only the stream allocates.
        std::string delivered;
    };
    // A getline that throws leaves the bytes it took in the line.
    const auto read_on = [](Reading &r) {
        for (int i = 0; i < 10; ++i) {
            r.delivered += r.line;
            r.line.clear();
            if (!r.text.getline(r.line))
                return;
            r.delivered += r.line;
            r.delivered += '\n';
            r.line.clear();
        }
        ADD_FAILURE() << "no end";
    };
    const std::size_t walked = AllocationHooks::fail_each_in_turn(
        [&] { return std::make_unique<Reading>(path, 2 * text.size()); },
        [&](auto &reading) { read_on(*reading); },
        [&](auto &reading, std::size_t) {
            // An error held for the next call comes first.
            try {
                read_on(*reading);
            } catch (const std::bad_alloc &) {
                read_on(*reading);
            }
            EXPECT_TRUE(reading->delivered == text);
            EXPECT_TRUE(reading->text.eof());
        });
    EXPECT_GT(walked, 0u);
}

// A writer made, written and handed to the system step by step: where a step fails, the
// steps again from there give the whole text, each byte once.
TEST(BufferedErrorPaths, ACompressedFileWriteThatThrowsPutsOutEveryByteOnce)
{
    TestDir dir;
    const std::vector<std::string> pieces = {noise_line(3000, 4), noise_line(10, 5),
                                             noise_line(2000, 6)};
    std::string text;
    for (const std::string &piece : pieces)
        text += piece;
    struct Writing {
        explicit Writing(const std::string &path)
            : file(path, M_WRITE)
        {}
        File file;
        std::unique_ptr<ZlibCompressed> writer;
        std::size_t written = 0;
        std::size_t synced = 0;
    };
    const auto write_on = [&](Writing &w) {
        if (!w.writer)
            w.writer = std::make_unique<ZlibCompressed>(w.file, M_WRITE, 6);
        for (; w.synced < pieces.size(); ++w.synced) {
            if (w.written == w.synced) {
                const std::string &piece = pieces[w.written];
                ASSERT_EQ(w.writer->write(piece.data(), static_cast<unsigned>(piece.size())),
                          piece.size());
                ++w.written;
            }
            w.file.sync();
        }
    };
    const std::string path = dir.path("text.z");
    const std::size_t walked = AllocationHooks::fail_each_in_turn(
        [&] { return std::make_unique<Writing>(path); }, [&](auto &w) { write_on(*w); },
        [&](auto &w, std::size_t) {
            write_on(*w);
            w->writer.reset();
            BufferedFile file(path);
            ZlibCompressed reader(file, M_READ, 9);
            PieceReader out{{1000}};
            out.read_to_end(reader);
            EXPECT_TRUE(out.delivered() == text);
            EXPECT_TRUE(reader.eof());
        });
    EXPECT_GT(walked, 0u);
}

// Streams over a stream whose calls each throw once in turn, as a disk that fails for a moment:
// a read that throws delivers nothing and takes nothing, or delivers what it has and throws at
// the next call; either way the reads after it give every byte once.
TEST(StreamsOverAFailingStream, AReadThatThrowsLosesNoByte)
{
    std::string digits;
    for (unsigned i = 0; i < 300; ++i)
        digits += static_cast<char>('0' + i % 10);
    const std::string text = noise_line(3000, 7) + "\n" + digits;
    struct Case {
        const char *name;
        std::string data;
        // Bytes below delivers at most per call.
        unsigned max_read;
        std::function<std::unique_ptr<Base>(Seekable &)> over;
        // Sizes of the reads; 0 reads a byte with get().
        std::vector<unsigned> pieces;
        bool failed_read_writes = false;
    };
    const Case cases[] = {
        {"buffered",
         digits,
         ~0u,
         [](Seekable &below) { return std::make_unique<Buffered>(below, 4); },
         {3}},
        {"buffered, large reads",
         digits,
         ~0u,
         [](Seekable &below) { return std::make_unique<Buffered>(below, 16); },
         {5, 40, 7}},
        // The read-ahead goes back by its bytes, which the read below wrote over.
        {"buffered, below writes before it throws",
         digits,
         ~0u,
         [](Seekable &below) { return std::make_unique<Buffered>(below, 16); },
         {5, 13, 0},
         true},
        {"slice",
         digits,
         64,
         [](Seekable &below) { return std::make_unique<Slice>(below, 0, 300); },
         {7}},
        {"compressed",
         compressed(text),
         50,
         [](Seekable &below) { return std::make_unique<ZlibCompressed>(below, M_READ, 9); },
         {100}},
        {"compressed, by get",
         compressed(text),
         50,
         [](Seekable &below) { return std::make_unique<ZlibCompressed>(below, M_READ, 9); },
         {0}},
    };
    struct Reading {
        TestStream below;
        std::unique_ptr<Base> stream;
        PieceReader reader;
        int failures = 0;

        void read_to_end()
        {
            try {
                reader.read_to_end(*stream);
            } catch (const TestStream::failure &) {
                ++failures;
            }
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &expected = c.data == digits ? digits : text;
        const unsigned walked = fail_each_call_in_turn(
            [&] {
                auto reading = std::make_unique<Reading>();
                reading->below.data = c.data;
                reading->below.max_read = c.max_read;
                reading->below.failed_read_writes = c.failed_read_writes;
                reading->stream = c.over(reading->below);
                reading->reader.pieces = c.pieces;
                return reading;
            },
            [](auto &reading) { reading->read_to_end(); },
            [&](auto &reading) {
                // Told by the call, an error held back included: the reads go on from there.
                EXPECT_EQ(reading->failures, 1) << "the error of below told";
                reading->read_to_end();
                EXPECT_EQ(reading->failures, 1) << "the error of below told once";
                EXPECT_TRUE(reading->reader.delivered() == expected);
                EXPECT_TRUE(reading->stream->eof());
            });
        EXPECT_GT(walked, 0u);
    }
}

// A write that throws either took nothing, and may be made again, or throws for good with every
// later write, what it took going out once: nothing goes out twice without an error.
TEST(StreamsOverAFailingStream, AWriteThatThrowsPutsNothingOutTwice)
{
    const std::vector<std::string> pieces = {std::string(5, 'p'), noise_line(20000, 8),
                                             std::string(12, 'r'), noise_line(40, 9)};
    std::string text;
    for (const std::string &piece : pieces)
        text += piece;
    struct Writing {
        TestStream below;
        std::unique_ptr<Base> writer;
        std::size_t written = 0;
    };
    struct Case {
        const char *name;
        std::function<std::unique_ptr<Base>(Base &)> over;
        // Flushes the writer, and at the end finishes it.
        std::function<void(Writing &, bool)> flush;
        std::function<std::string(const std::string &)> decoded;
        bool may_refuse;
    };
    const Case cases[] = {
        {"buffered", [](Base &below) { return std::make_unique<Buffered>(below, 16); },
         [](Writing &w, bool) { static_cast<Buffered &>(*w.writer).flush(); },
         [](const std::string &data) { return data; }, false},
        {"compressed",
         [](Base &below) { return std::make_unique<ZlibCompressed>(below, M_WRITE, 6); },
         [](Writing &w, bool end) {
             if (end)
                 w.writer.reset();
             else
                 static_cast<ZlibCompressed &>(*w.writer).flush();
         },
         [](const std::string &data) {
             Memory below(data.data(), static_cast<unsigned>(data.size()));
             ZlibCompressed reader(below, M_READ, 9);
             PieceReader out{{1000}};
             out.read_to_end(reader);
             EXPECT_TRUE(reader.eof());
             return out.delivered();
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto write_on = [&](Writing &w) {
            for (; w.written < pieces.size(); ++w.written)
                w.writer->write(pieces[w.written].data(),
                                static_cast<unsigned>(pieces[w.written].size()));
            c.flush(w, false);
        };
        const unsigned walked = fail_each_call_in_turn(
            [&] {
                auto writing = std::make_unique<Writing>();
                writing->writer = c.over(writing->below);
                return writing;
            },
            [&](auto &w) { write_on(*w); },
            [&](auto &w) {
                bool refused = false;
                try {
                    write_on(*w);
                } catch (const std::runtime_error &) {
                    refused = true;
                    // Refused for good.
                    EXPECT_THROW(w->writer->write("x", 1), std::runtime_error);
                }
                c.flush(*w, true);
                const std::string out = c.decoded(w->below.data);
                if (!refused) {
                    EXPECT_TRUE(out == text);
                    return;
                }
                EXPECT_TRUE(c.may_refuse);
                std::string before;
                for (std::size_t i = 0; i < w->written; ++i)
                    before += pieces[i];
                EXPECT_TRUE(out.starts_with(before)) << "a byte written before was lost";
                EXPECT_TRUE(text.starts_with(out)) << "a byte went out twice";
            });
        EXPECT_GT(walked, 0u);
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

// A write after a read of 3 bytes, whose seek back below throws: the read-ahead stays, so
// that the write made again lands where the reader stopped, and a read made instead goes on
// from there.
const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string written_over(bool written)
{
    return written ? "012XY" + alphabet.substr(5) : alphabet;
}

// Given whether the write of "XY" was taken, makes it again or reads instead.
void read_or_write_on(Base &stream, bool &written, bool write_again)
{
    if (write_again && !written) {
        ASSERT_EQ(stream.write("XY", 2), 2u);
        written = true;
    }
    char bytes[5];
    ASSERT_EQ(stream.read(bytes, 5), 5u);
    EXPECT_EQ(std::string(bytes, 5), written ? "56789" : "34567");
}

struct Writing {
    TestStream below{alphabet};
    std::optional<Buffered> buffered;
    bool written = false;
};

// The same where below is moved, its move and the buffer's putting it back failing in turn.
TEST(StreamsOverAFailingStream, AWriteWhoseSeekBackThrowsKeepsTheReadAhead)
{
    const struct {
        const char *name;
        std::function<void(Writing &)> call;
    } calls[] = {
        {"a write",
         [](Writing &w) {
             w.written = w.buffered->write("XY", 2) == 2;
             w.buffered->flush();
         }},
        {"a move of below", [](Writing &w) { w.below.seek(20, S_BEG); }},
    };
    for (const auto &call : calls) {
        for (const bool write_again : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << call.name << (write_again ? ", written again" : ", read instead"));
            const unsigned walked = fail_each_call_in_turn(
                [] {
                    auto writing = std::make_unique<Writing>();
                    writing->buffered.emplace(writing->below, 16);
                    char bytes[3];
                    writing->buffered->read(bytes, 3);
                    return writing;
                },
                [&](auto &w) { call.call(*w); },
                [&](auto &w) {
                    read_or_write_on(*w->buffered, w->written, write_again);
                    w->buffered.reset();
                    EXPECT_EQ(w->below.data, written_over(w->written));
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

// A seek of a file that fails, with memory running out at each allocation in turn: the file
// and its descriptor stay where the reader stopped.
TEST(BufferedErrorPaths, AFileSeekThatFailsLeavesTheFileWhereItsReaderStopped)
{
    TestDir dir;
    struct Moving {
        std::optional<BufferedFile> file;
        bool written = false;
    };
    for (const bool write_again : {true, false}) {
        SCOPED_TRACE(write_again ? "written" : "read");
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] {
                auto moving = std::make_unique<Moving>();
                moving->file.emplace(dir.create("text", alphabet), M_RDWR, C_CREATE);
                char bytes[3];
                moving->file->read(bytes, 3);
                return moving;
            },
            [](auto &m) { EXPECT_THROW(m->file->seek(-100, S_END), bad_seek); },
            [&](auto &m, std::size_t) {
                EXPECT_EQ(m->file->tell(), 3);
                read_or_write_on(*m->file, m->written, write_again);
                std::string rest(64, '\0');
                rest.resize(m->file->read(rest.data(), 64));
                EXPECT_EQ(rest, written_over(m->written).substr(m->written ? 10 : 8));
                m->file.reset();
                EXPECT_EQ(dir.content("text"), written_over(m->written));
            });
        EXPECT_GT(walked, 0u);
    }
}

// The same through a file, where the seek's signal to the buffer runs out of memory.
TEST(BufferedErrorPaths, AFileWriteWhoseSeekBackThrowsKeepsTheReadAhead)
{
    TestDir dir;
    struct Writing {
        std::optional<BufferedFile> file;
        bool written = false;
    };
    for (const bool write_again : {true, false}) {
        SCOPED_TRACE(write_again ? "written again" : "read instead");
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] {
                auto writing = std::make_unique<Writing>();
                writing->file.emplace(dir.create("text", alphabet), M_RDWR, C_CREATE);
                char bytes[3];
                writing->file->read(bytes, 3);
                return writing;
            },
            [](auto &w) { w->written = w->file->write("XY", 2) == 2; },
            [&](auto &w, std::size_t) {
                EXPECT_EQ(w->file->tell(), w->written ? 5 : 3);
                read_or_write_on(*w->file, w->written, write_again);
                EXPECT_EQ(w->file->tell(), 10 - (w->written ? 0 : 2));
                w->file.reset();
                EXPECT_EQ(dir.content("text"), written_over(w->written));
            });
        EXPECT_GT(walked, 0u);
    }
}

} // namespace
} // namespace Qor::IO
