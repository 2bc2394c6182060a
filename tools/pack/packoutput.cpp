#include "tools/pack/packoutput.h"

#include "core/system_error.h"
#include "tools/pack/entries.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor::Pack {

namespace {

// Calls f with every signal whose default action ends the program and that a handler can
// catch: all but SIGKILL. (SIGSTOP and the terminal's stops only stop it; SIGCHLD, SIGCONT,
// SIGURG and SIGWINCH are ignored by default.)
template <typename F>
void for_each_ending_signal(F f)
{
    for (int signal : {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                       SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS})
        f(signal);
#ifdef SIGSTKFLT
    f(SIGSTKFLT);
#endif
#ifdef SIGPWR
    f(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        f(signal);
}

// The file that a signal removes, copied where the handler can read it without allocating.
// Changed only while the signals are blocked.
volatile std::sig_atomic_t has_temporary = 0;
std::array<char, 8192> temporary_path;
// What each signal did before its handler was set.
std::array<struct sigaction, NSIG> previous_actions;

extern "C" void remove_and_end(int signal)
{
    if (has_temporary)
        ::unlink(temporary_path.data());
    // The signal is not blocked in its handler: raised again, it does what it did before, which
    // ends the program as it would have (the default, or a sanitizer's report of a fault).
    ::sigaction(signal, &previous_actions[static_cast<std::size_t>(signal)], nullptr);
    ::raise(signal);
}

// Blocks the ending signals while it lives, or for good once kept.
class BlockedSignals {
public:
    BlockedSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for_each_ending_signal([&set](int signal) { sigaddset(&set, signal); });
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~BlockedSignals()
    {
        if (!kept_)
            ::sigprocmask(SIG_SETMASK, &old_, nullptr);
    }
    BlockedSignals(const BlockedSignals &) = delete;
    BlockedSignals &operator=(const BlockedSignals &) = delete;

    void keep() { kept_ = true; }

private:
    sigset_t old_;
    bool kept_ = false;
};

constexpr std::string_view part_suffix = ".part-XXXXXX";

// The name of the run's own file beside path, for mkstemp: a long name is cut so that the file
// system takes it, and the six characters keep it apart from any other run's.
std::string temporary_beside(const std::string &path)
{
    const std::string directory = directory_part(path);
    const std::size_t room = NAME_MAX - part_suffix.size();
    return directory + path.substr(directory.size(), room) + std::string(part_suffix);
}

} // namespace

PackOutput::PackOutput(const std::string &path, mode_t mode)
    : path_(path)
    , temporary_(temporary_beside(path))
{
    if (temporary_.size() >= temporary_path.size())
        throw system_error("cannot create a file beside " + path, ENAMETOOLONG);
    {
        const BlockedSignals blocked;
        fd_ = Descriptor(::mkstemp(temporary_.data()));
        if (fd_.get() == -1)
            throw system_error("cannot create a file beside " + path);
        std::memcpy(temporary_path.data(), temporary_.c_str(), temporary_.size() + 1);
        has_temporary = 1;
    }
    if (::fchmod(fd_.get(), mode) == -1) {
        const int code = errno;
        discard();
        throw system_error("cannot set the mode of " + temporary_, code);
    }
}

PackOutput::~PackOutput()
{
    if (!committed_)
        discard();
}

void PackOutput::discard()
{
    fd_.close();
    const BlockedSignals blocked;
    ::unlink(temporary_.c_str());
    has_temporary = 0;
}

void PackOutput::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written == -1 && errno == EINTR)
            continue;
        if (written == -1)
            throw system_error("cannot write " + temporary_);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PackOutput::seek(std::uint64_t offset)
{
    if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) == -1)
        throw system_error("cannot write " + temporary_);
}

void PackOutput::commit()
{
    if (fd_.close() == -1)
        throw system_error("cannot write " + temporary_);
    // A signal that comes once the new pack is in place would end a run that has done its
    // work as if it had failed: from here on the signals wait, and are dropped at the end.
    BlockedSignals blocked;
    if (::rename(temporary_.c_str(), path_.c_str()) == -1)
        throw system_error("cannot rename " + temporary_ + " to " + path_);
    committed_ = true;
    has_temporary = 0;
    blocked.keep();
}

void PackOutput::remove_on_signals()
{
    for_each_ending_signal([](int signal) {
        struct sigaction &old = previous_actions[static_cast<std::size_t>(signal)];
        if (::sigaction(signal, nullptr, &old) != 0 ||
            (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN))
            return;
        struct sigaction action = {};
        action.sa_handler = &remove_and_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    });
}

} // namespace Qor::Pack
