#include "io/bad_seek.h"
#include "io/file.h"
#include "io/fileslice.h"
#include "io/invalid_access.h"
#include "io/testdir.h"

#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// Bytes that differ from one position to the next over a span longer than the buffer.
std::string numbered(unsigned count)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i)
        text += char(i * 7 + i / 251);
    return text;
}

std::string read_all(Base &stream, unsigned chunk)
{
    std::string text;
    std::vector<char> buffer(chunk);
    while (unsigned n = stream.read(buffer.data(), chunk))
        text.append(buffer.data(), n);
    return text;
}

class FileSliceTest : public testing::Test {
protected:
    std::shared_ptr<File> open(const std::string &content)
    {
        return std::make_shared<File>(dir.create("file", content));
    }

    TestDir dir;
};

TEST_F(FileSliceTest, ReadsItsWindowByBytesAndChunks)
{
    const std::string data = numbered(3 * FileSlice::buffer_size);
    const std::shared_ptr<File> file = open(data);
    // Chunks smaller and larger than the buffer, and a window that ends where the file does.
    struct Case {
        SeekOffset start;
        SeekOffset length;
        unsigned chunk;
    };
    const Case cases[] = {
        {10, 5, 8},
        {100, 2 * FileSlice::buffer_size + 3, 1000},
        {3, 2 * FileSlice::buffer_size, FileSlice::buffer_size + 1},
        {SeekOffset(data.size()) - 4, 4, 8},
        {SeekOffset(data.size()), 0, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        const std::string expected = data.substr(c.start, c.length);
        FileSlice chunks(file, c.start, c.length);
        EXPECT_EQ(read_all(chunks, c.chunk), expected);
        EXPECT_TRUE(chunks.eof());
        EXPECT_EQ(chunks.tell(), SeekOffset(expected.size()));

        FileSlice bytes(file, c.start, c.length);
        std::string got;
        for (int byte = bytes.get(); byte != -1; byte = bytes.get())
            got += char(byte);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(bytes.eof());
        EXPECT_EQ(bytes.tell(), SeekOffset(expected.size()));
    }
    EXPECT_EQ(file->tell(), 0) << "the file's own position";
}

// Every byte value comes back whole as get's result, also where the buffer is refilled: a byte
// of 0x80 or more taken for a negative char would read as the end of the data, or as nothing
// that a parser knows.
TEST_F(FileSliceTest, GetReturnsEveryByteValue)
{
    std::string data = numbered(3 * FileSlice::buffer_size + 1);
    const unsigned refills[] = {0, FileSlice::buffer_size, 2 * FileSlice::buffer_size,
                                3 * FileSlice::buffer_size};
    for (std::size_t i = 0; i < std::size(refills); ++i)
        data[refills[i]] = char(i % 2 ? 0xFF : 0x80);
    for (unsigned value = 0; value < 256; ++value)
        data[100 + value] = char(value);
    FileSlice slice(open(data), 0, data.size());
    for (std::size_t at = 0; at < data.size(); ++at)
        ASSERT_EQ(slice.get(), static_cast<unsigned char>(data[at])) << at;
    EXPECT_EQ(slice.get(), -1);
    EXPECT_TRUE(slice.eof());
}

// The window is the data: a file that ends inside it, cut since the window was set, fails the
// read that finds its end, whole bytes before it delivered, by bytes and by chunks; the slice
// keeps its position. A window that ends where the file does is whole.
TEST_F(FileSliceTest, AFileCutShortOfTheWindowFails)
{
    const std::string data = numbered(3 * FileSlice::buffer_size);
    const std::string path = dir.create("cut", data);
    const std::shared_ptr<File> file = std::make_shared<File>(path);
    const SeekOffset start = 100;
    const SeekOffset length = 2 * FileSlice::buffer_size;
    const std::size_t cut = FileSlice::buffer_size + 50;
    FileSlice chunks(file, start, length);
    FileSlice bytes(file, start, length);
    FileSlice whole(file, start, SeekOffset(cut) - start);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);

    const std::string before = data.substr(start, cut - start);
    std::string got;
    char chunk[1000];
    try {
        while (const unsigned n = chunks.read(chunk, sizeof chunk))
            got.append(chunk, n);
        ADD_FAILURE() << "read to its end";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(got, before);
        EXPECT_EQ(chunks.tell(), SeekOffset(before.size()));
        EXPECT_EQ(e.what(), "FileSlice: the file is cut short, nothing at byte " +
                                std::to_string(before.size()) + " of the window's " +
                                std::to_string(length));
    }
    got.clear();
    EXPECT_THROW(
        {
            for (int byte = bytes.get(); byte != -1; byte = bytes.get())
                got += char(byte);
        },
        std::runtime_error);
    EXPECT_EQ(got, before);
    // Past the cut at once, with a read larger than the buffer.
    EXPECT_EQ(bytes.seek(0, S_BEG), 0);
    std::string large(2 * FileSlice::buffer_size, '\0');
    EXPECT_EQ(bytes.read(large.data(), unsigned(large.size())), before.size());
    EXPECT_THROW(bytes.read(large.data(), unsigned(large.size())), std::runtime_error);

    EXPECT_EQ(read_all(whole, 1000), before);
    EXPECT_TRUE(whole.eof());
}

// Each slice reads at its own position, whatever the others over the file do in between.
TEST_F(FileSliceTest, SlicesOfOneFileKeepTheirPositions)
{
    const std::string data = numbered(4 * FileSlice::buffer_size);
    const std::shared_ptr<File> file = open(data);
    FileSlice first(file, 20, 2 * FileSlice::buffer_size);
    FileSlice second(file, 2 * FileSlice::buffer_size, 2 * FileSlice::buffer_size);
    std::string a, b;
    char chunk[300];
    for (bool more = true; more;) {
        const int byte = first.get();
        if (byte != -1)
            a += char(byte);
        const unsigned n = second.read(chunk, sizeof chunk);
        b.append(chunk, n);
        const unsigned m = first.read(chunk, 100);
        a.append(chunk, m);
        more = byte != -1 || n != 0 || m != 0;
    }
    EXPECT_EQ(a, data.substr(20, 2 * FileSlice::buffer_size));
    EXPECT_EQ(b, data.substr(2 * FileSlice::buffer_size));

    // Several threads, each over a slice of its own.
    std::vector<std::string> read(4);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < read.size(); ++i)
        threads.emplace_back([&, i] {
            FileSlice slice(file, i * 1000, data.size() - i * 1000);
            read[i] = read_all(slice, 77);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (unsigned i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], data.substr(i * 1000)) << i;
}

// The slice shares the file: it reads what the file held when it was opened, though the file's
// name now stands for another.
TEST_F(FileSliceTest, KeepsTheFileOpen)
{
    std::shared_ptr<File> file = open("the old file's bytes");
    FileSlice slice(file, 4, 3);
    file.reset();
    dir.create("other", "another file's bytes");
    ASSERT_EQ(std::rename(dir.path("other").c_str(), dir.path("file").c_str()), 0);
    EXPECT_EQ(read_all(slice, 8), "old");
}

TEST_F(FileSliceTest, Seek)
{
    const std::string data = numbered(100);
    FileSlice slice(open(data), 10, 5);
    EXPECT_EQ(slice.get(), data[10]);
    EXPECT_EQ(slice.seek(0, S_END), 5);
    EXPECT_EQ(slice.get(), -1);
    EXPECT_TRUE(slice.eof());
    EXPECT_EQ(slice.seek(-3, S_CUR), 2);
    EXPECT_FALSE(slice.eof());
    EXPECT_EQ(slice.get(), data[12]);
    EXPECT_EQ(slice.tell(), 3);

    const SeekOffset max = std::numeric_limits<SeekOffset>::max();
    const std::pair<SeekOffset, SeekType> outside[] = {
        {6, S_BEG}, {-1, S_BEG}, {-4, S_CUR}, {1, S_END}, {max, S_CUR}};
    for (const auto &[offset, type] : outside) {
        EXPECT_THROW(slice.seek(offset, type), bad_seek) << offset << " from " << type;
        EXPECT_EQ(slice.tell(), 3);
    }
    EXPECT_EQ(slice.get(), data[13]);
}

TEST_F(FileSliceTest, ConstructionErrorsAndWrites)
{
    const std::shared_ptr<File> file = open("abc");
    const SeekOffset max = std::numeric_limits<SeekOffset>::max();
    const SeekOffset bounds[][2] = {{-1, 5}, {0, -1}, {max, 1}, {1, max}};
    for (const auto &bound : bounds)
        EXPECT_THROW(FileSlice(file, bound[0], bound[1]), std::invalid_argument)
            << bound[0] << ", " << bound[1];
    EXPECT_THROW(FileSlice(nullptr, 0, 1), std::invalid_argument);
    EXPECT_THROW(FileSlice(std::make_shared<File>(dir.path("out"), M_WRITE), 0, 1), invalid_access);

    FileSlice slice(file, max, 0);
    EXPECT_EQ(slice.get_mode(), M_READ);
    EXPECT_THROW(slice.write("x", 1), invalid_access);
    EXPECT_THROW(slice.put('x'), invalid_access);
}

} // namespace
} // namespace Qor::IO
