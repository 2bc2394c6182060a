#include "core/system_error.h"
#include "io/bad_seek.h"
#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/file.h"
#include "io/flushlistener.h"
#include "io/memory.h"
#include "io/slice.h"
#include "io/testdir.h"
#include "io/testfilesizelimit.h"
#include "io/teststream.h"
#include "io/zlibcompressed.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

// Streams over real files and pipes, where the system refuses a write or a move, or has no data
// yet, and where data comes after the end.

namespace Qor::IO {
namespace {

const std::string ten = "ABCDEFGHIJ";

// Goes on putting out the ten bytes, from where it stopped.
using PutOut = std::function<void()>;

// A stream over a file to write, with what it was given written.
template <typename Stream, typename... Args>
struct OverFile {
    explicit OverFile(const std::string &path, Args... args)
        : file(path, M_WRITE)
        , stream(file, args...)
    {}
    File file;
    Stream stream;
    bool written = false;
};

std::string inflated(const std::string &data)
{
    Memory below(data.data(), unsigned(data.size()));
    ZlibCompressed reader(below, M_READ, 9);
    std::string text(100, '\0');
    text.resize(reader.read(text.data(), 100));
    return text;
}

// The system takes the bytes up to the limit, then refuses the rest: the bytes it took are
// told as written, so that put out again, nothing goes out twice.
TEST(StreamsOverFiles, AWriteThatTheSystemTakesInPartPutsEachByteOutOnce)
{
    const auto same = [](const std::string &data) {
        return data;
    };
    const struct {
        const char *name;
        std::function<PutOut(const std::string &)> start;
        // The ten bytes from what the file holds.
        std::function<std::string(const std::string &)> decoded;
    } cases[] = {
        {"file",
         [](const std::string &path) {
             auto file = std::make_shared<File>(path, M_WRITE);
             auto written = std::make_shared<unsigned>(0);
             return [file, written] {
                 while (*written < ten.size())
                     *written +=
                         file->write(ten.data() + *written, unsigned(ten.size()) - *written);
             };
         },
         same},
        {"buffered over a file",
         [](const std::string &path) {
             auto out = std::make_shared<OverFile<Buffered, unsigned>>(path, 64);
             return [out] {
                 if (!out->written)
                     out->written = out->stream.write(ten.data(), unsigned(ten.size())) != 0;
                 out->stream.flush();
             };
         },
         same},
        {"buffered file, written out by a seek",
         [](const std::string &path) {
             auto file = std::make_shared<BufferedFile>(path, M_WRITE);
             EXPECT_EQ(file->write(ten.data(), unsigned(ten.size())), ten.size());
             return [file] {
                 EXPECT_EQ(file->seek(0, S_CUR), 10);
             };
         },
         same},
        {"compressed over a file, flushed",
         [](const std::string &path) {
             auto out = std::make_shared<OverFile<ZlibCompressed, Mode, int>>(path, M_WRITE, 6);
             return [out] {
                 if (!out->written)
                     out->written = out->stream.write(ten.data(), unsigned(ten.size())) != 0;
                 out->stream.flush();
             };
         },
         inflated},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        PutOut put_out = c.start(dir.path("out"));
        std::optional<int> refused;
        {
            const FileSizeLimit limit(4);
            try {
                put_out();
            } catch (const system_error &e) {
                refused = e.get_code();
            }
        }
        EXPECT_EQ(refused, EFBIG);
        EXPECT_EQ(dir.content("out").size(), 4u);
        put_out();
        // Ends the compressed stream.
        put_out = nullptr;
        EXPECT_EQ(c.decoded(dir.content("out")), ten);
    }
}

const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// After a read of 3 bytes through a buffer of 16, the file is moved and fails to move: the
// write made next lands where the reader stopped, and a read made instead goes on from there.
// A pipe opened for reading and writing fails its seek once its buffers were told.
TEST(StreamsOverFiles, AMoveOfTheFileThatFailsLeavesTheBufferWhereItsReaderStopped)
{
    TestDir dir;
    const struct {
        const char *name;
        std::function<std::unique_ptr<File>()> open;
        std::function<void(File &)> move;
        bool writes;
    } cases[] = {
        {"file, before its start",
         [&] {
             return std::make_unique<File>(dir.create("text", alphabet), M_RDWR, CreateMode(0));
         },
         [](File &file) { EXPECT_THROW(file.seek(-100, S_CUR), bad_seek); }, true},
        {"pipe",
         [&] {
             const std::string path = dir.path("pipe");
             unlink(path.c_str());
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             // Never waits: a read that should find nothing finds nothing.
             auto pipe = std::make_unique<File>(path, M_RDWR | M_NONBLOCK);
             EXPECT_EQ(pipe->write(alphabet.data(), unsigned(alphabet.size())), alphabet.size());
             return pipe;
         },
         [](File &pipe) { EXPECT_THROW(pipe.seek(0, S_BEG), system_error); }, false},
    };
    for (const auto &c : cases) {
        for (const bool write : {false, true}) {
            if (write && !c.writes)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (write ? ", written" : ", read"));
            const std::unique_ptr<File> file = c.open();
            std::optional<Buffered> buffered(std::in_place, *file, 16);
            char bytes[5];
            ASSERT_EQ(buffered->read(bytes, 3), 3u);
            c.move(*file);
            if (write) {
                EXPECT_EQ(buffered->write("XY", 2), 2u);
                buffered.reset();
                EXPECT_EQ(dir.content("text"), "012XY" + alphabet.substr(5));
            } else {
                ASSERT_EQ(buffered->read(bytes, 5), 5u);
                EXPECT_EQ(std::string(bytes, 5), "34567");
            }
        }
    }
}

// The end, once reached and told, stays reached where the file did not move after all, and is
// not told again; it is told again once reached again after a move.
TEST(StreamsOverFiles, AnEndReachedStaysReachedWhereTheFileKeepsItsPosition)
{
    const struct {
        const char *name;
        std::function<void(File &, Buffered &)> keep;
    } cases[] = {
        {"a seek that fails",
         [](File &file, Buffered &) {
             EXPECT_THROW(file.seek(-100, S_CUR), bad_seek);
         }},
        {"a sync",
         [](File &file, Buffered &) {
             file.sync();
         }},
        {"a seek whose flush another listener refuses",
         [](File &file, Buffered &) {
             FlushListener refusing;
             refusing.connect(file, [] { throw std::runtime_error("refused"); });
             EXPECT_THROW(file.seek(0, S_BEG), std::runtime_error);
         }},
        {"a write that the system refuses",
         [](File &, Buffered &buffered) {
             const std::string large(16, 'x');
             const FileSizeLimit limit(3);
             EXPECT_THROW(buffered.write(large.data(), unsigned(large.size())), system_error);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        File file(dir.create("text", "abc"), M_RDWR, CreateMode(0));
        Buffered buffered(file, 16);
        int told = 0;
        buffered.signal_end_of_file.connect([&] { ++told; });
        char bytes[8];
        EXPECT_EQ(buffered.read(bytes, 8), 3u);
        EXPECT_EQ(buffered.read(bytes, 8), 0u);
        c.keep(file, buffered);
        EXPECT_TRUE(buffered.eof());
        EXPECT_EQ(buffered.read(bytes, 8), 0u);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(dir.content("text"), "abc");

        file.seek(1, S_BEG);
        EXPECT_FALSE(buffered.eof());
        EXPECT_EQ(buffered.read(bytes, 8), 2u);
        EXPECT_EQ(buffered.read(bytes, 8), 0u);
        EXPECT_EQ(told, 2);
    }
}

// Reads into text until a read gives nothing, which it returns.
unsigned read_on(Base &stream, std::string &text)
{
    char bytes[4];
    unsigned n;
    while ((n = stream.read(bytes, 4)) != 0)
        text.append(bytes, n);
    return n;
}

// A non-blocking stream without data yet is not at its end; the data comes once written.
TEST(StreamsOverFiles, ANonBlockingReadWithNothingYetIsNotTheEnd)
{
    const std::string text = "some text to read";
    const auto compressed = [&] {
        TestStream below;
        {
            ZlibCompressed writer(below, M_WRITE, 9);
            writer.write(text.data(), unsigned(text.size()));
        }
        return below.data;
    };
    const struct {
        const char *name;
        std::function<std::unique_ptr<Base>(File &, const std::string &)> over;
        std::string written;
    } cases[] = {
        {"buffered",
         [](File &pipe, const std::string &) { return std::make_unique<Buffered>(pipe, 16); },
         text},
        {"buffered file",
         [](File &, const std::string &path) {
             return std::make_unique<BufferedFile>(path, M_RDWR | M_NONBLOCK);
         },
         text},
        {"compressed",
         [](File &pipe, const std::string &) {
             return std::make_unique<ZlibCompressed>(pipe, M_READ, 9);
         },
         compressed()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const std::string path = dir.path("pipe");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        File pipe(path, M_RDWR | M_NONBLOCK);
        const std::unique_ptr<Base> stream = c.over(pipe, path);
        int told = 0;
        stream->signal_end_of_file.connect([&] { ++told; });
        std::string delivered;
        EXPECT_EQ(read_on(*stream, delivered), 0u);
        EXPECT_FALSE(stream->eof());
        EXPECT_EQ(told, 0);

        File writer(path, M_WRITE | M_NONBLOCK);
        ASSERT_EQ(writer.write(c.written.data(), unsigned(c.written.size())), c.written.size());
        read_on(*stream, delivered);
        EXPECT_EQ(delivered, text);
    }
}

// A stream that reads a file, itself or through a stream over it.
struct Reader {
    std::unique_ptr<File> file;
    std::unique_ptr<Base> over;
    Base &stream() { return over ? *over : *file; }
};

template <typename Stream, typename... Args>
Reader reader_over_file(const std::string &path, Args... args)
{
    auto file = std::make_unique<File>(path);
    auto over = std::make_unique<Stream>(*file, args...);
    return {std::move(file), std::move(over)};
}

// Data written after the end, once the end was told: a read delivers it and the end is no
// longer reached, until it is reached and told again.
TEST(StreamsOverFiles, DataWrittenAfterTheEndIsReadAndTheEndToldAgain)
{
    const struct {
        const char *name;
        std::function<Reader(const std::string &)> open;
    } cases[] = {
        {"file",
         [](const std::string &path) {
             return Reader{std::make_unique<File>(path), nullptr};
         }},
        {"buffered over a file",
         [](const std::string &path) {
             return reader_over_file<Buffered>(path, 16u);
         }},
        {"buffered file",
         [](const std::string &path) {
             return Reader{nullptr, std::make_unique<BufferedFile>(path)};
         }},
        {"slice over a file",
         [](const std::string &path) {
             return reader_over_file<Slice>(path, SeekOffset(0), SeekOffset(100));
         }},
    };
    // Takes the first piece of the data after the end: "d".
    const struct {
        const char *name;
        std::function<std::string(Base &)> take;
    } firsts[] = {
        {"get",
         [](Base &stream) {
             return std::string(1, static_cast<char>(stream.get()));
         }},
        {"read",
         [](Base &stream) {
             char byte = 0;
             EXPECT_EQ(stream.read(&byte, 1), 1u);
             return std::string(1, byte);
         }},
    };
    for (const auto &c : cases) {
        for (const auto &first : firsts) {
            SCOPED_TRACE(testing::Message() << c.name << ", by " << first.name);
            TestDir dir;
            const std::string path = dir.create("text", "abc");
            Reader reader = c.open(path);
            Base &stream = reader.stream();
            int told = 0;
            stream.signal_end_of_file.connect([&] { ++told; });
            std::string delivered;
            EXPECT_EQ(read_on(stream, delivered), 0u);
            EXPECT_TRUE(stream.eof());
            EXPECT_EQ(told, 1);

            std::ofstream(path, std::ios::app) << "d\ne";
            delivered = first.take(stream);
            EXPECT_FALSE(stream.eof());
            EXPECT_EQ(read_on(stream, delivered), 0u);
            EXPECT_EQ(delivered, "d\ne");
            EXPECT_TRUE(stream.eof());
            EXPECT_EQ(told, 2);
        }
    }
}

// Below ends with its last bytes, as a buffered file does: the read that delivers them does
// not end the stream over it, the next read, which finds nothing, does.
TEST(StreamsOverFiles, TheReadThatDeliversTheLastBytesDoesNotEndTheStream)
{
    const struct {
        const char *name;
        std::function<std::unique_ptr<Base>(BufferedFile &)> over;
    } cases[] = {
        {"buffered",
         [](BufferedFile &below) {
             return std::make_unique<Buffered>(below, 4);
         }},
        {"slice",
         [](BufferedFile &below) {
             return std::make_unique<Slice>(below, 0, 100);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        BufferedFile below(dir.create("text", "abcdef"));
        const std::unique_ptr<Base> stream = c.over(below);
        int told = 0;
        stream->signal_end_of_file.connect([&] { ++told; });
        char bytes[4];
        EXPECT_EQ(stream->read(bytes, 4), 4u);
        EXPECT_EQ(stream->read(bytes, 4), 2u);
        ASSERT_TRUE(below.eof()) << "below ended with its last bytes";
        EXPECT_FALSE(stream->eof());
        EXPECT_EQ(told, 0);
        EXPECT_EQ(stream->read(bytes, 4), 0u);
        EXPECT_TRUE(stream->eof());
        EXPECT_EQ(told, 1);
    }
}

} // namespace
} // namespace Qor::IO
