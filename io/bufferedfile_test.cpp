/*
 * Exercises BufferedFile on real files in a test directory: reads, writes and seeks go through the
 * object, while the directory's content call shows what has reached the file itself. The rule
 * behind most checks is that tell follows the caller's position, although the descriptor runs
 * ahead when reading and lags behind when writing. Tests that open an existing file for reading
 * and writing pass CreateMode(0), since the default creates and truncates.
 */
#include "io/bad_seek.h"
#include "io/bufferedfile.h"
#include "io/file_not_found.h"
#include "io/invalid_access.h"
#include "io/testdir.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

class BufferedFileTest : public testing::Test {
protected:
    TestDir dir;
};

TEST_F(BufferedFileTest, ReadsInPiecesUntilEnd)
{
    BufferedFile file(dir.create("file", "0123456789"));
    int emitted = 0;
    file.signal_end_of_file.connect([&] { ++emitted; });
    char data[4];
    EXPECT_EQ(4u, file.read(data, 4));
    EXPECT_EQ(4u, file.read(data, 4));
    EXPECT_FALSE(file.eof());
    // Two bytes are left in the window for a request of 4, so this read also goes to the file for
    // more and meets the end there.
    EXPECT_EQ(2u, file.read(data, 4));
    EXPECT_EQ("89", std::string(data, 2));
    EXPECT_TRUE(file.eof()) << "the refill after the last bytes found the end";
    EXPECT_EQ(0u, file.read(data, 4));
    EXPECT_EQ(1, emitted);
    EXPECT_EQ(10, file.tell());
}

TEST_F(BufferedFileTest, LargeReadsAndMissingFile)
{
    std::string content;
    for (int i = 0; content.size() < 3 * BufferedFile::buffer_size; ++i)
        content += std::to_string(i) + '\n';
    BufferedFile file(dir.create("file", content));
    std::string data(content.size(), '\0');
    // Three bytes load the window; the next read has to join its remaining 8189 bytes to the rest
    // of the file without a gap.
    EXPECT_EQ(3u, file.read(data.data(), 3));
    EXPECT_EQ(content.size() - 3, file.read(data.data() + 3, content.size() - 3));
    EXPECT_TRUE(data == content);
    EXPECT_EQ(SeekOffset(content.size()), file.tell());

    EXPECT_THROW(BufferedFile(dir.path("missing")), file_not_found);
}

TEST_F(BufferedFileTest, GetlineTellAndRelativeSeeks)
{
    BufferedFile file(dir.create("file", "ab\ncd\nef"));
    std::string line;
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ(3, file.tell());
    EXPECT_EQ(3, file.seek(0, S_CUR));
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("cd", line);
    // Reading cd moved the position from 3 to 6, so going back 3 lands on c again.
    EXPECT_EQ(3, file.seek(-3, S_CUR));
    EXPECT_EQ('c', file.get());
    EXPECT_EQ(4, file.tell());
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("d", line);
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("ef", line);
    // ef has no newline to count: 6 + 2 = 8, the size of the file.
    EXPECT_EQ(8, file.tell());
    EXPECT_FALSE(file.getline(line));
    EXPECT_TRUE(file.eof());

    // Back from the end, the lines are there again.
    EXPECT_EQ(0, file.seek(0, S_BEG));
    EXPECT_FALSE(file.eof());
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("ab", line);
}

TEST_F(BufferedFileTest, GetKeepsPositionAcrossRefills)
{
    std::string content;
    for (int i = 0; content.size() < 3 * BufferedFile::buffer_size; ++i)
        content += std::to_string(i) + ' ';
    BufferedFile file(dir.create("file", content), M_RDWR, CreateMode(0));
    // Ten bytes past the first window, so that get has to refill on the way. It returns bytes as
    // unsigned values, hence the cast.
    for (unsigned i = 0; i < BufferedFile::buffer_size + 10; ++i)
        ASSERT_EQ(static_cast<unsigned char>(content[i]), file.get()) << i;
    EXPECT_EQ(SeekOffset(BufferedFile::buffer_size + 10), file.tell());
    EXPECT_EQ(SeekOffset(BufferedFile::buffer_size), file.seek(-10, S_CUR));
    EXPECT_EQ(static_cast<unsigned char>(content[BufferedFile::buffer_size]), file.get());
    // The get before took offset 8192, so # replaces the byte at 8193 and the next get reads the
    // one at 8194.
    EXPECT_EQ(1u, file.put('#'));
    EXPECT_EQ(static_cast<unsigned char>(content[BufferedFile::buffer_size + 2]), file.get());
    file.seek(0, S_BEG);
    content[BufferedFile::buffer_size + 1] = '#';
    EXPECT_EQ(content, dir.content("file"));
}

TEST_F(BufferedFileTest, FailedSeekKeepsReadPosition)
{
    BufferedFile file(dir.create("file", "abcdef"));
    EXPECT_EQ('a', file.get());
    struct Case {
        SeekOffset offset;
        SeekType type;
        const char *message;
    };
    // seek turns a relative offset into an absolute one first: from position 1, -2 becomes -1, and
    // that is the number in the message.
    const Case cases[] = {{-5, S_BEG, "-5"}, {-100, S_END, "END-100"}, {-2, S_CUR, "-1"}};
    for (const Case &c : cases) {
        try {
            file.seek(c.offset, c.type);
            ADD_FAILURE() << "no bad_seek for " << c.message;
        } catch (const bad_seek &e) {
            EXPECT_STREQ(c.message, e.what());
        }
        EXPECT_EQ(1, file.tell());
    }
    EXPECT_EQ('b', file.get());
}

TEST_F(BufferedFileTest, ReadWriteWithSeekBetween)
{
    BufferedFile file(dir.path("file"), M_RDWR);
    EXPECT_EQ(10u, file.write("0123456789", 10));
    EXPECT_EQ("", dir.content("file")) << "still buffered";
    // Seeking writes the ten pending bytes out before the position moves.
    EXPECT_EQ(0, file.seek(0, S_BEG));
    EXPECT_EQ("0123456789", dir.content("file"));
    char data[10];
    EXPECT_EQ(10u, file.read(data, 10));
    EXPECT_EQ("0123456789", std::string(data, 10));

    // A write after a read lands where reading stopped, not where the buffer read ahead to.
    file.seek(2, S_BEG);
    EXPECT_EQ('2', file.get());
    EXPECT_EQ(1u, file.put('X'));
    EXPECT_EQ(4, file.tell());
    EXPECT_EQ('4', file.get());
    file.seek(0, S_BEG);
    EXPECT_EQ("012X456789", dir.content("file"));
}

TEST_F(BufferedFileTest, ReadToEndWriteOnAndSeekBack)
{
    BufferedFile file(dir.create("file", "ab\n"), M_RDWR, CreateMode(0));
    std::string line;
    EXPECT_TRUE(file.getline(line));
    EXPECT_FALSE(file.getline(line));
    // Reading stopped at offset 3, the end, so the new line is added there and the file grows past
    // the end already seen.
    EXPECT_EQ(3u, file.write("cd\n", 3));
    EXPECT_EQ(0, file.seek(0, S_BEG));
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("ab", line);
    EXPECT_TRUE(file.getline(line)) << "the end seen before writing is forgotten";
    EXPECT_EQ("cd", line);
    EXPECT_FALSE(file.getline(line));
}

TEST_F(BufferedFileTest, WritingReadOnlyFileIsRefused)
{
    BufferedFile file(dir.create("file", "abc"));
    try {
        // A buffer could take the byte without touching the file, so the refusal has to come at
        // the call itself.
        file.write("x", 1);
        ADD_FAILURE() << "no invalid_access: the byte would be lost when the buffer writes out";
    } catch (const invalid_access &e) {
        EXPECT_STREQ("write", e.what());
    }
    EXPECT_THROW(file.put('x'), invalid_access);
    EXPECT_EQ(0, file.tell());
    EXPECT_EQ('a', file.get());
}

TEST_F(BufferedFileTest, AppendingKeepsTellAtEnd)
{
    const std::string path = dir.create("file", "hello");
    {
        BufferedFile file(path, M_RDWR | M_APPEND, CreateMode(0));
        EXPECT_EQ(0, file.tell());
        EXPECT_EQ('h', file.get());
        // An appending write ignores the read position of 1: the position jumps to the file's
        // size, 5, and three bytes make 8.
        EXPECT_EQ(3u, file.write("abc", 3));
        EXPECT_EQ(8, file.tell());
        file.seek(0, S_BEG);
        // The seek wrote abc out and ended the run of appended writes, so the size is asked for
        // again: 8, and 9 after this byte.
        EXPECT_EQ(1u, file.put('!'));
        EXPECT_EQ(9, file.tell());
    }
    EXPECT_EQ("helloabc!", dir.content("file"));
}

TEST_F(BufferedFileTest, DestructorWritesOut)
{
    {
        BufferedFile file(dir.path("file"), M_WRITE);
        file.write("pending", 7);
        // The setting goes to the file beneath, so the mode reported here stays plain M_WRITE.
        file.set_block(false);
        EXPECT_EQ(M_WRITE, file.get_mode());
    }
    EXPECT_EQ("pending", dir.content("file"));
}

} // namespace
} // namespace Qor::IO
