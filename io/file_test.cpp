/*
 * Tests File against real files and pipes in a test directory: argument checks, open errors,
 * creation modes, descriptor flags, reading to the end, seeking and flush signals. FifoTest adds a
 * named pipe, on which calls can block or lack data. Its last two tests use Interrupts and a
 * second thread to hit a blocked read or write with a signal, and expect the transfer to complete
 * as if nothing had happened. There the main thread makes the calls under test, and results of the
 * other thread are checked after its join.
 */
#include "core/system_error.h"
#include "core/testblocked.h"
#include "io/bad_seek.h"
#include "io/file.h"
#include "io/file_already_exists.h"
#include "io/file_not_found.h"
#include "io/invalid_access.h"
#include "io/testdir.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// GoogleTest builds a new fixture object for each test, so tests do not see one another's files
// through dir.
class FileTest : public testing::Test {
protected:
    TestDir dir;
};

TEST_F(FileTest, RefusesBadModes)
{
    struct Case {
        Mode mode;
        CreateMode create;
        const char *message;
    };
    // The message tells which check refused the call. The mode is checked first, and 8 lies past
    // 7, the sum of the creation bits. The last case shows that creation bits are checked even for
    // reading, where they would have no effect.
    const Case cases[] = {
        {Mode(0), CreateMode(0), "File::File mode"},
        {M_APPEND | M_NONBLOCK, C_CREATE, "File::File mode"},
        {M_WRITE, CreateMode(8), "File::File create"},
        {M_WRITE, C_EXCLUSIVE, "File::File create"},
        {M_WRITE, C_CREATE | C_TRUNCATE | C_EXCLUSIVE, "File::File create"},
        {M_READ, C_EXCLUSIVE, "File::File create"},
    };
    const std::string path = dir.path("new");
    for (const Case &c : cases) {
        try {
            File file(path, c.mode, c.create);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(c.message, e.what());
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is opened";
    }
}

TEST_F(FileTest, OpenErrors)
{
    const std::string missing = dir.path("missing");
    try {
        File file(missing);
        ADD_FAILURE() << "no file_not_found";
    } catch (const file_not_found &e) {
        EXPECT_EQ(missing, e.what());
    }
    EXPECT_THROW(File(missing, M_READ, C_CREATE | C_TRUNCATE), file_not_found)
        << "reading never creates";

    const std::string existing = dir.create("existing", "data");
    try {
        File file(existing, M_WRITE, C_CREATE | C_EXCLUSIVE);
        ADD_FAILURE() << "no file_already_exists";
    } catch (const file_already_exists &e) {
        EXPECT_EQ(existing, e.what());
    }
    EXPECT_EQ("data", dir.content("existing"));

    // The path is the directory itself, which cannot be opened for writing. That error has no
    // class of its own and so takes the default branch of open_file.
    try {
        File file(dir.path(""), M_WRITE);
        ADD_FAILURE() << "no system_error";
    } catch (const system_error &e) {
        EXPECT_EQ("open(" + dir.path("") + "): Is a directory", std::string(e.what()));
    }
}

TEST_F(FileTest, CreationModes)
{
    const std::string path = dir.create("file", "old content");
    // Each temporary File is destroyed at the end of its statement, so the descriptor is closed
    // before the content is compared. Without C_TRUNCATE the three bytes land at offset 0 and
    // replace "old", leaving " content" in place.
    File(path, M_WRITE, CreateMode(0)).write("new", 3);
    EXPECT_EQ("new content", dir.content("file"));
    // M_APPEND puts the byte at the end, offset 11, where a plain write would have replaced the
    // "n".
    File(path, M_WRITE | M_APPEND, CreateMode(0)).write("!", 1);
    EXPECT_EQ("new content!", dir.content("file"));
    File(path, M_WRITE).write("x", 1);
    EXPECT_EQ("x", dir.content("file"));
    File(dir.path("created"), M_WRITE, C_CREATE | C_EXCLUSIVE);
    EXPECT_TRUE(std::filesystem::exists(dir.path("created")));
}

// Asks the system rather than the mode bits, so a test can compare the two. Passing the file's own
// mode to get_handle satisfies its access check. FD_CLOEXEC is a descriptor flag and is read with
// F_GETFD.
int descriptor_flags(File &file)
{
    return fcntl(file.get_handle(file.get_mode()).get_fd(), F_GETFD);
}

// O_NONBLOCK is a file status flag, which F_GETFL returns and F_GETFD does not.
int status_flags(File &file)
{
    return fcntl(file.get_handle(file.get_mode()).get_fd(), F_GETFL);
}

TEST_F(FileTest, DescriptorFlags)
{
    const std::string path = dir.create("file", "");
    File file(path);
    EXPECT_TRUE(descriptor_flags(file) & FD_CLOEXEC);
    EXPECT_FALSE(status_flags(file) & O_NONBLOCK);
    file.set_inherit(true);
    EXPECT_FALSE(descriptor_flags(file) & FD_CLOEXEC);
    EXPECT_EQ(M_READ | M_INHERIT, file.get_mode());
    file.set_inherit(false);
    EXPECT_TRUE(descriptor_flags(file) & FD_CLOEXEC);
    file.set_block(false);
    EXPECT_TRUE(status_flags(file) & O_NONBLOCK);
    EXPECT_EQ(M_READ | M_NONBLOCK, file.get_mode());
    file.set_block(true);
    EXPECT_FALSE(status_flags(file) & O_NONBLOCK);
    EXPECT_EQ(M_READ, file.get_mode());

    File inherited(path, M_READ | M_INHERIT | M_NONBLOCK);
    EXPECT_FALSE(descriptor_flags(inherited) & FD_CLOEXEC);
    EXPECT_TRUE(status_flags(inherited) & O_NONBLOCK);

    try {
        file.get_handle(M_WRITE);
        ADD_FAILURE() << "no invalid_access";
    } catch (const invalid_access &e) {
        EXPECT_STREQ("write", e.what());
    }
}

// Told without reading: a pipe opened without blocking, with no writer, stays untouched.
TEST_F(FileTest, TellsARegularFileFromOtherFiles)
{
    EXPECT_TRUE(File(dir.create("file", "x")).is_regular());
    std::filesystem::create_directory(dir.path("directory"));
    EXPECT_FALSE(File(dir.path("directory")).is_regular());
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(File(dir.path("pipe"), M_READ | M_NONBLOCK).is_regular());
    EXPECT_FALSE(File("/dev/null").is_regular());
}

TEST_F(FileTest, ReadsUntilEndAndSeeks)
{
    File file(dir.create("file", "abc"));
    int emitted = 0;
    file.signal_end_of_file.connect([&] { ++emitted; });
    char data[4];
    EXPECT_EQ(2u, file.read(data, 2));
    // One byte of the three is left. A short read is not yet the end; the eof flag waits for a
    // read that returns 0.
    EXPECT_EQ(1u, file.read(data, 2));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(0u, file.read(data, 0));
    EXPECT_FALSE(file.eof()) << "a read of nothing says nothing about the end";
    EXPECT_EQ(0u, file.read(data, 2));
    EXPECT_TRUE(file.eof());
    // The end is met a second time here, yet signal_end_of_file has been emitted just once.
    EXPECT_EQ(-1, file.get());
    EXPECT_EQ(1, emitted);
    EXPECT_EQ(3, file.tell());

    try {
        file.seek(-1, S_BEG);
        ADD_FAILURE() << "no bad_seek";
    } catch (const bad_seek &e) {
        EXPECT_STREQ("-1", e.what());
    }
    EXPECT_TRUE(file.eof()) << "a failed seek leaves the end as it was";
    EXPECT_THROW(file.seek(0, SeekType(3)), std::invalid_argument);

    // From the end of 3 bytes, -2 gives position 1. Reading 'b' moves to 2, and -1 from there
    // gives 1 again, so getline returns "bc", although no newline ends it.
    EXPECT_EQ(1, file.seek(-2, S_END));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ('b', file.get());
    EXPECT_EQ(1, file.seek(-1, S_CUR));
    std::string line;
    EXPECT_TRUE(file.getline(line));
    EXPECT_EQ("bc", line);
}

TEST_F(FileTest, ReadWrite)
{
    File file(dir.path("file"), M_RDWR);
    EXPECT_EQ(5u, file.write("hello", 5));
    EXPECT_EQ(1u, file.put('!'));
    EXPECT_EQ(0u, file.write("", 0));
    // Reading and writing share one position, which stands at 6 after the two writes; without the
    // seek the read would find the end.
    file.seek(0, S_BEG);
    char data[6];
    EXPECT_EQ(6u, file.read(data, 6));
    EXPECT_EQ("hello!", std::string(data, 6));

    File reader(dir.path("file"));
    EXPECT_THROW(reader.write("x", 1), invalid_access);
}

TEST_F(FileTest, SyncAndCloseLetBuffersWriteOut)
{
    // Counts one flush each for sync, seek and the destructor; the inner block ends the file's
    // life before the last check.
    int flushes = 0;
    {
        File file(dir.path("file"), M_WRITE);
        file.signal_flush_required.connect([&] { ++flushes; });
        file.sync();
        EXPECT_EQ(1, flushes);
        file.seek(0, S_BEG);
        EXPECT_EQ(2, flushes);
    }
    EXPECT_EQ(3, flushes);
}

// A pipe that the test reads and writes itself.
class FifoTest : public FileTest {
protected:
    void SetUp() override { ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600)); }
    // The initializer may use dir because the base fixture is constructed first. SetUp runs after
    // construction, so the path is ready for mkfifo.
    const std::string fifo = dir.path("fifo");
};

TEST_F(FifoTest, NonBlockingReadWithoutDataIsNotTheEnd)
{
    // Opened for both directions, the pipe does not wait for a peer on Linux. As the descriptor is
    // itself a writer, an empty pipe means no data yet rather than the end.
    File file(fifo, M_RDWR);
    file.set_block(false);
    char data[4];
    EXPECT_EQ(0u, file.read(data, 4));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(2u, file.write("ab", 2));
    EXPECT_EQ(2u, file.read(data, 4));
    EXPECT_EQ("ab", std::string(data, 2));
}

// Installs a handler that lets blocking calls fail with EINTR.
class Interrupts {
public:
    Interrupts()
    {
        // The zeroed structure leaves SA_RESTART unset; with it the system would restart the call
        // itself and the EINTR path would go untested.
        struct sigaction action = {};
        action.sa_handler = [](int) { ++delivered; };
        sigaction(SIGUSR1, &action, &previous_);
    }
    ~Interrupts() { sigaction(SIGUSR1, &previous_, nullptr); }

    // Static because a signal handler takes no context, and atomic because the handler and another
    // thread both use it. It is not reset between tests, so users compare it with an earlier
    // value.
    static inline std::atomic<int> delivered = 0;

private:
    struct sigaction previous_;
};

TEST_F(FifoTest, InterruptedReadIsRepeated)
{
    Interrupts interrupts;
    File reader(fifo, M_RDWR);
    // Taken here, since pthread_self inside the lambda would name the other thread.
    const pthread_t main_thread = pthread_self();
    const pid_t main_id = Testing::thread_id();
    const int before = Interrupts::delivered;
    bool interrupted = false, repeated = false;
    std::thread other([&] {
        // The signal interrupts the read itself, and the read is then waited in again.
        interrupted = Testing::wait_until_blocked(main_id, SYS_read);
        pthread_kill(main_thread, SIGUSR1);
        // Waits until the handler has run. Otherwise the next check could still see the first, not
        // yet interrupted read and take it for the repeated one.
        while (Interrupts::delivered == before)
            std::this_thread::yield();
        repeated = Testing::wait_until_blocked(main_id, SYS_read);
        File writer(fifo, M_WRITE);
        writer.write("data", 4);
    });
    char data[8];
    unsigned n = 0;
    EXPECT_NO_THROW(n = reader.read(data, sizeof(data)));
    other.join();
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(repeated);
    EXPECT_EQ("data", std::string(data, n));
}

TEST_F(FifoTest, InterruptedWriteWritesEverything)
{
    Interrupts interrupts;
    // A blocking open would wait for a writer. This one returns at once, and with a reader present
    // the writer's open does not wait either. Blocking is restored below so that the draining
    // reads wait for data.
    const int drain = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(-1, drain);
    auto writer = std::make_unique<File>(fifo, M_WRITE);
    fcntl(drain, F_SETFL, fcntl(drain, F_GETFL) & ~O_NONBLOCK);

    // A mebibyte is more than a pipe holds by default, so the write has to block. The running
    // numbers make a lost, repeated or misplaced piece show up in the comparison.
    std::string data;
    for (int i = 0; data.size() < (1u << 20); ++i)
        data += std::to_string(i) + ' ';
    std::string drained;
    const pthread_t main_thread = pthread_self();
    std::thread reader([&] {
        char chunk[65536];
        // Each round gives the writer time to fill the pipe and block, signals it, then makes room
        // by draining up to 64 KiB. A read of 0 means that the writer has closed.
        while (drained.size() < data.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pthread_kill(main_thread, SIGUSR1);
            const ssize_t n = read(drain, chunk, sizeof(chunk));
            if (n <= 0)
                break;
            drained.append(chunk, n);
        }
    });
    unsigned written = 0;
    EXPECT_NO_THROW(written = writer->write(data.data(), data.size()));
    writer.reset(); // ends the reader when not everything was written
    reader.join();
    EXPECT_EQ(data.size(), written);
    close(drain);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(drained == data);
}

} // namespace
} // namespace Qor::IO
