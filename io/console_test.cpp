/*
 * Tests the standard consoles without losing the test program's own input and output. Descriptors
 * 0, 1 and 2 belong to the whole process, so a test that replaces one does it in a forked child,
 * through in_child, or for a while with Swap. What happens to a terminal at exit needs a program
 * of its own: TerminalTest::run executes this binary again on a pseudo terminal, environment
 * variables tell it which ConsoleScenario to register and where to report, and the text comes back
 * through a pipe.
 */
#include "core/system_error.h"
#include "io/console.h"
#include "io/file.h"
#include "io/invalid_access.h"
#include "io/print.h"
#include "io/testdir.h"
#include "io/testfilesizelimit.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

TEST(ConsoleTest, Instances)
{
    for (int n : {3, -1}) {
        try {
            Console::instance(n);
            ADD_FAILURE() << "no error for " << n;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ("Console::instance", e.what());
        }
    }
    EXPECT_EQ(&Console::instance(1), &Console::instance(1));
    EXPECT_EQ(&Console::instance(0), &cin);
    EXPECT_EQ(&Console::instance(1), &cout);
    EXPECT_EQ(&Console::instance(2), &cerr);
    EXPECT_EQ(M_READ, cin.get_mode());
    EXPECT_EQ(M_WRITE, cout.get_mode());
    EXPECT_EQ(M_WRITE, cerr.get_mode());
    EXPECT_EQ(P_INPUT, cin.get_events());
    EXPECT_EQ(2, cerr.get_handle(M_WRITE).get_fd());
}

TEST(ConsoleTest, AccessErrors)
{
    struct Case {
        const char *message;
        std::function<void()> call;
    };
    // Left unset, because the calls have to be refused before they touch these.
    unsigned rows, cols;
    char byte;
    // The message names the access that is missing. Echo and line mode need the input side, so
    // they fail with read on cout and cerr, while get_size needs an output.
    const Case cases[] = {
        {"write",
         [] {
             cin.write("x", 1);
         }},
        {"write",
         [] {
             cin.put('x');
         }},
        {"read",
         [&] {
             cout.read(&byte, 1);
         }},
        {"read",
         [] {
             cerr.get();
         }},
        {"write",
         [&] {
             cin.get_size(rows, cols);
         }},
        {"read",
         [] {
             cout.set_line_buffer(true);
         }},
        {"read",
         [] {
             cerr.set_local_echo(true);
         }},
        {"write",
         [] {
             cin.get_handle(M_WRITE);
         }},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const invalid_access &e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

TEST(ConsoleTest, EventsBecomeSignals)
{
    // event() is handed the poll result directly, so no descriptor is needed; the handle overrides
    // throw and would show up if they were used.
    struct Watched : EventObject {
        std::vector<std::string> &log;
        explicit Watched(std::vector<std::string> &log)
            : log(log)
        {
            set_events(P_INPUT);
        }
        void set_block(bool) override {}
        void set_inherit(bool) override {}
        const Handle &get_handle(Mode) override { throw std::logic_error("get_handle"); }
        const Handle &get_event_handle() override { throw std::logic_error("get_event_handle"); }
        unsigned do_write(const char *, unsigned) override { return 0; }
        unsigned do_read(char *, unsigned) override { return 0; }
        void on_event(PollEvent e) override { log.push_back("on_event " + std::to_string(e)); }
    };
    std::vector<std::string> log;
    Watched watched(log);
    EXPECT_EQ(P_INPUT, watched.get_events());
    // Connected after the constructor set P_INPUT, so an entry starting with events would mean
    // that event() changed the set.
    watched.signal_events_changed.connect(
        [&](PollEvent e) { log.push_back("events " + std::to_string(e)); });
    watched.signal_data_available.connect([&] { log.push_back("data"); });
    watched.signal_end_of_file.connect([&] { log.push_back("end"); });
    watched.event(P_INPUT | P_HANGUP);
    watched.event(P_HANGUP);
    EXPECT_FALSE(watched.eof());
    // Input and hang-up together are 17, the hang-up alone 16. The data signal comes before the
    // end, so a listener can take the last bytes before it hears of the end, and on_event follows
    // the signals.
    EXPECT_EQ((std::vector<std::string>{"data", "end", "on_event 17", "end", "on_event 16"}), log);
}

// Runs body in a child process; its result is the child's exit status.
int in_child(const std::function<bool()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        // _exit skips static destructors and the flushing of stdio, so the child neither touches
        // the terminal nor repeats output that the parent still has buffered.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which no exit status equals, so it cannot pass for a
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConsoleTest, RedirectIntoFile)
{
    TestDir dir;
    const std::string path = dir.path("out");
    EXPECT_EQ(0, in_child([&] {
                  File file(path, M_WRITE);
                  cout.redirect(file);
                  print(cout, "%s %d\n", "redirected", 42);
                  return true;
              }));
    EXPECT_EQ("redirected 42\n", dir.content("out"));

    File reader(path);
    try {
        // This runs in the test process itself: asking the reader for a handle to write with
        // throws before dup2 is reached, so standard output stays as it was.
        cout.redirect(reader);
        ADD_FAILURE() << "no invalid_access";
    } catch (const invalid_access &e) {
        EXPECT_STREQ("write", e.what());
    }
}

// The system takes a write up to the file size limit and refuses the rest: the bytes it took
// are told as written, so that the rest written again puts no byte out twice.
TEST(ConsoleTest, AWriteThatTheSystemTakesInPartIsToldAsWritten)
{
    TestDir dir;
    const std::string path = dir.path("out");
    EXPECT_EQ(0, in_child([&] {
                  File file(path, M_WRITE);
                  cout.redirect(file);
                  const char ten[] = "ABCDEFGHIJ";
                  unsigned written = 0;
                  bool refused = false;
                  {
                      // Four of the ten bytes fit. The first write returns 4, the next one, for
                      // the other six, is refused, and written still says 4 because a call that
                      // throws adds nothing.
                      const FileSizeLimit limit(4);
                      try {
                          while (written < 10)
                              written += cout.write(ten + written, 10 - written);
                      } catch (const system_error &) {
                          refused = true;
                      }
                  }
                  while (written < 10)
                      written += cout.write(ten + written, 10 - written);
                  // Without a refusal the limit had no effect and the test would prove nothing, so
                  // the child then reports failure.
                  return refused;
              }));
    EXPECT_EQ("ABCDEFGHIJ", dir.content("out"));
}

TEST(ConsoleTest, EndOfInput)
{
    EXPECT_EQ(0, in_child([] {
                  dup2(open("/dev/null", O_RDONLY), 0);
                  char byte;
                  std::string line;
                  // The order counts: a read of no bytes must not report the end, a read of one
                  // byte must, and get and getline then have to agree with it.
                  return cin.read(&byte, 0) == 0 && !cin.eof() && cin.read(&byte, 1) == 0 &&
                         cin.eof() && cin.get() == -1 && !cin.getline(line);
              }));
}

// A pseudo terminal: the master end for the test, the slave end for the program.
class Terminal {
public:
    Terminal()
    {
        // O_NOCTTY keeps the terminal from becoming the test program's controlling terminal. The
        // slave can be opened only after grantpt and unlockpt.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ == -1 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("posix_openpt");
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ == -1)
            throw std::runtime_error("open pty");
    }
    ~Terminal()
    {
        close(slave_);
        close(master_);
    }
    // A copy would close the same descriptors a second time.
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }

    termios attributes() const
    {
        termios t;
        tcgetattr(slave_, &t);
        return t;
    }
    void set_attributes(const termios &t) const { tcsetattr(slave_, TCSANOW, &t); }

private:
    int master_;
    int slave_;
};

// Puts another descriptor in place of a standard one for the lifetime of the object.
class Swap {
public:
    Swap(int target, int replacement)
        : target_(target)
        , saved_(dup(target))
    {
        // dup2 closes the original, so its duplicate has to exist by now; the member initialiser
        // has made it. The console goes on using the same descriptor number and needs no notice.
        dup2(replacement, target);
    }
    ~Swap()
    {
        dup2(saved_, target_);
        close(saved_);
    }
    Swap(const Swap &) = delete;
    Swap &operator=(const Swap &) = delete;

private:
    int target_;
    int saved_;
};

TEST(ConsoleTest, TerminalSize)
{
    Terminal terminal;
    winsize size = {};
    size.ws_row = 33;
    size.ws_col = 101;
    ASSERT_EQ(0, ioctl(terminal.master(), TIOCSWINSZ, &size));
    unsigned rows = 0, cols = 0;
    {
        // The swap ends before the checks, so that a failure message goes to the real output and
        // not to the terminal.
        Swap swap(1, terminal.slave());
        cout.get_size(rows, cols);
    }
    EXPECT_EQ(33u, rows);
    EXPECT_EQ(101u, cols);

    TestDir dir;
    File file(dir.path("file"), M_WRITE);
    Swap swap(2, file.get_handle(M_WRITE).get_fd());
    try {
        cerr.get_size(rows, cols);
        ADD_FAILURE() << "no system_error";
    } catch (const system_error &e) {
        EXPECT_STREQ("ioctl TIOCGWINSZ: Inappropriate ioctl for device", e.what());
    }
}

TEST(ConsoleTest, LineModeOutsideTerminal)
{
    TestDir dir;
    File file(dir.create("file", ""), M_READ);
    Swap swap(0, file.get_handle(M_READ).get_fd());
    // Without a terminal the echo call returns quietly; the line mode call on the same file has to
    // throw.
    cin.set_local_echo(false);
    try {
        cin.set_line_buffer(false);
        ADD_FAILURE() << "no system_error";
    } catch (const system_error &e) {
        EXPECT_STREQ("tcgetattr: Inappropriate ioctl for device", e.what());
    }
}

// The terminal tests run this test binary again with the terminal as its standard input, so
// that its input console starts on that terminal; the scenario reports through a pipe.
const char *const scenario_variable = "QOR_CONSOLE_SCENARIO";
// Holds the number of the pipe's write end, which stays open across execve and so means the same
// descriptor in the new program.
const char *const report_variable = "QOR_CONSOLE_REPORT";

// Needs report_variable in the environment, which run() sets. The text goes to the pipe
// unbuffered, so the parent can react to it while the scenario is still running.
void report(const std::string &text)
{
    const int fd = std::atoi(std::getenv(report_variable));
    EXPECT_EQ(ssize_t(text.size()), write(fd, text.data(), text.size()));
}

// Built by hand rather than with TEST, which has no way to pass the scenario's name to the
// constructor.
class ConsoleScenario : public testing::Test {
public:
    explicit ConsoleScenario(std::string name)
        : name_(std::move(name))
    {}

    void TestBody() override
    {
        termios t;
        if (name_ == "line-mode") {
            cin.set_local_echo(false);
            tcgetattr(0, &t);
            report(format("echo=%d ", (t.c_lflag & ECHO) != 0));
            cin.set_line_buffer(false);
            tcgetattr(0, &t);
            report(format("icanon=%d vmin=%d vtime=%d ", (t.c_lflag & ICANON) != 0,
                          int(t.c_cc[VMIN]), int(t.c_cc[VTIME])));
            report("ready ");
            // Blocks until the parent has seen ready and types a key. No newline follows that key,
            // so the call returns only if line mode is really off.
            report(format("get=%c ", char(cin.get())));
            // Overwrites the end-of-file character, so that line mode has something to bring back.
            t.c_cc[VEOF] = 1;
            tcsetattr(0, TCSANOW, &t);
            cin.set_line_buffer(true);
            tcgetattr(0, &t);
            report(format("icanon=%d veof=%d", (t.c_lflag & ICANON) != 0, int(t.c_cc[VEOF])));
        } else if (name_ == "untouched") {
            // Changes the terminal without going through the console, whose record of changes
            // stays false, so nothing may be restored at exit.
            tcgetattr(0, &t);
            t.c_lflag &= ~ECHO;
            tcsetattr(0, TCSANOW, &t);
            report("done");
        } else {
            ADD_FAILURE() << "unknown scenario " << name_;
        }
    }

private:
    std::string name_;
};

// Exists only in the child that a terminal test starts, so ordinary runs neither list nor skip it.
[[maybe_unused]] const bool scenario_registered = [] {
    // Runs during static initialisation, because tests have to be registered before RUN_ALL_TESTS.
    // GoogleTest deletes the object that the factory returns.
    const char *name = std::getenv(scenario_variable);
    if (name)
        testing::RegisterTest(
            "ConsoleScenario", "Run", nullptr, nullptr, __FILE__, __LINE__,
            [scenario = std::string(name)] { return new ConsoleScenario(scenario); });
    return name != nullptr;
}();

class TerminalTest : public testing::Test {
protected:
    // Starts the scenario with the terminal as standard input; returns its report.
    std::string run(const std::string &scenario, std::function<void(int)> interact = {})
    {
        int pipe_fds[2];
        EXPECT_EQ(0, pipe(pipe_fds));
        // The environment array keeps pointers into these two strings, so they must live until
        // execve.
        const std::string scenario_setting = std::string(scenario_variable) + "=" + scenario;
        const std::string report_setting =
            std::string(report_variable) + "=" + std::to_string(pipe_fds[1]);
        std::vector<char *> environment;
        for (char **e = environ; *e; ++e)
            environment.push_back(*e);
        environment.push_back(const_cast<char *>(scenario_setting.c_str()));
        environment.push_back(const_cast<char *>(report_setting.c_str()));
        environment.push_back(nullptr);
        // In the child this link names the binary it was forked from, so the same program starts
        // again wherever it lies.
        char program[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=ConsoleScenario.Run";
        char *arguments[] = {program, filter, nullptr};

        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(terminal.slave(), 0);
            dup2(null, 1);
            dup2(null, 2);
            close(pipe_fds[0]);
            execve(program, arguments, environment.data());
            // Reached only when execve fails; 127 then makes the status check in the parent fail.
            _exit(127);
        }
        // While this process held a write end itself, read would never report the end and the loop
        // would not finish.
        close(pipe_fds[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0;) {
            text.append(buffer, n);
            // The scenario sends ready and then waits for a key, so no further text can hide the
            // cue. Clearing interact keeps it to one call.
            if (interact && text.ends_with("ready ")) {
                interact(terminal.master());
                interact = nullptr;
            }
        }
        close(pipe_fds[0]);
        int status = 0;
        // The consoles are destroyed before the child ends, so after this wait the terminal has
        // its final settings and a test can examine them.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return text;
    }

    Terminal terminal;
};

TEST_F(TerminalTest, EchoAndLineModeAreRestoredAtExit)
{
    termios start = terminal.attributes();
    start.c_lflag |= ECHO | ICANON;
    // Differs from the 1 that the scenario puts in meanwhile, so veof=2 in the report can only be
    // the start-up value.
    start.c_cc[VEOF] = 2;
    terminal.set_attributes(start);

    const std::string report =
        run("line-mode", [](int master) { EXPECT_EQ(1, write(master, "x", 1)); });
    EXPECT_EQ("echo=0 icanon=0 vmin=1 vtime=0 ready get=x icanon=1 veof=2", report)
        << "one key is enough without line mode; line mode brings back the start-up characters";

    const termios end = terminal.attributes();
    // The scenario turns echo off and never on again, so only the restoring at exit can have set
    // it.
    EXPECT_TRUE(end.c_lflag & ECHO);
    EXPECT_TRUE(end.c_lflag & ICANON);
    EXPECT_EQ(2, end.c_cc[VEOF]);
}

TEST_F(TerminalTest, UntouchedTerminalIsLeftAlone)
{
    termios start = terminal.attributes();
    // Echo is on when the scenario's console saves the attributes, so a restore at exit would turn
    // it on again and the last check would fail.
    start.c_lflag |= ECHO;
    terminal.set_attributes(start);
    EXPECT_EQ("done", run("untouched"));
    EXPECT_FALSE(terminal.attributes().c_lflag & ECHO)
        << "a program that did not change the terminal does not set it back";
}

} // namespace
} // namespace Qor::IO
