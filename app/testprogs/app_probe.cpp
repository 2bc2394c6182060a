// An application whose behaviour the command line chooses, for the tests of the start-up and
// exit paths. Its main comes from the library.

#include "app/registeredapplication.h"
#include "core/errorreporter.h"
#include "core/getopt.h"
#include "core/usage_error.h"
#include "fs/installdirs.h"
#include "io/console.h"
#include "io/print.h"

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Prints its name and the message, then answers as it was told to, so that the output shows which
// reporter was asked, whatever came of it.
class Reporter : public Qor::Debug::ErrorReporter {
public:
    enum Answer { DECLINES, HANDLES, FAILS };

    Reporter(const char *name, Answer answer)
        : name_(name)
        , answer_(answer)
    {}

    bool report_uncaught_exception(const std::exception &e) override
    {
        Qor::IO::print(Qor::IO::cout, "%s reporter: %s\n", name_, e.what());
        // Thrown only after the line is printed, so a failing reporter still leaves a trace of
        // having been asked.
        if (answer_ == FAILS)
            throw std::runtime_error("reporter failed");
        return answer_ == HANDLES;
    }

private:
    // Kept as a pointer, so the text must outlive the reporter; add_reporters passes string
    // literals.
    const char *name_;
    Answer answer_;
};

class Probe : public Qor::RegisteredApplication<Probe> {
public:
    // Defined in the class and called only by the starter: the registration must still
    // happen.
    Probe(int argc, char **argv)
    {
        // Needed only while the constructor runs: the options are declared against mode_ and
        // code_, which are initialised before this body starts.
        Qor::GetOpt getopt;
        getopt
            .add_option('m', "mode", Qor::GetOpt::SimpleStore<std::string>(mode_),
                        Qor::GetOpt::REQUIRED_ARG)
            .set_help("What to do", "MODE");
        getopt
            .add_option('c', "code", Qor::GetOpt::SimpleStore<int>(code_),
                        Qor::GetOpt::REQUIRED_ARG)
            .set_help("Exit code", "N");
        // A bad command line or --help throws usage_error from here, before any mode is looked at.
        getopt(argc, argv);

        // When the constructor throws, as in this mode and the next, the destructor does not run,
        // so no "deleted after" line appears.
        if (mode_ == "usage")
            throw Qor::usage_error("bad", "help");
        if (mode_ == "create-fails")
            throw std::runtime_error("cannot create");
        if (mode_ == "reported")
            add_reporters(Reporter::DECLINES, Reporter::HANDLES);
        if (mode_ == "unreported")
            add_reporters(Reporter::HANDLES, Reporter::DECLINES);
        if (mode_ == "failing-reporter")
            add_reporters(Reporter::HANDLES, Reporter::FAILS);
        // Too early: main starts the loop afresh.
        exit(99);
    }

    // On the error console, to show that the object outlives the report of an error.
    ~Probe() override
    {
        // A destructor is noexcept by default, so an exception that escaped from print would
        // terminate the process.
        try {
            Qor::IO::print(Qor::IO::cerr, "deleted after %d ticks\n", ticks_);
        } catch (const std::exception &) {
        }
    }

protected:
    void tick() override
    {
        ++ticks_;
        if (mode_ == "name") {
            Qor::IO::print(Qor::IO::cout, "%s\n%s\n", get_name(), get_startup_command());
            exit(0);
        } else if (mode_ == "installation") {
            Qor::IO::print(Qor::IO::cout, "%s\n%s\n%s\n", get_name(), get_startup_command(),
                           Qor::FS::sys_data_dir().str());
            exit(0);
        } else if (mode_ == "exit") {
            // Ticks 1 and 2 do nothing, so the exit code is given only once the loop has come
            // round to the third.
            if (ticks_ == 3)
                exit(code_);
        } else if (mode_ == "signal") {
            // Must come before the raise, because the default action of SIGUSR1 ends the process.
            catch_signal(SIGUSR1);
            std::raise(SIGUSR1);
        } else if (mode_ == "second") {
            Qor::Application second;
        } else {
            // Any mode not named above ends here at its first tick, the three that set up
            // reporters included.
            throw std::runtime_error("boom");
        }
    }

    void sighandler(int signum) override { exit(signum == SIGUSR1 ? code_ : -1); }

private:
    void add_reporters(Reporter::Answer outer, Reporter::Answer inner)
    {
        // The order matters: the reporter constructed last is the innermost, the only one to be
        // asked.
        outer_ = std::make_unique<Reporter>("outer", outer);
        inner_ = std::make_unique<Reporter>("inner", inner);
    }

    std::string mode_;
    int code_ = 0;
    int ticks_ = 0;
    std::unique_ptr<Reporter> outer_;
    // Declared after outer_, so it is destroyed first and the reporters unstack in order.
    std::unique_ptr<Reporter> inner_;
};

} // namespace
