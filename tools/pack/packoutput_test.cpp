#include "io/testdir.h"
#include "tools/pack/packoutput.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace Qor::Pack {
namespace {

std::set<std::string> names_in(const std::string &directory)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// An ending signal before the rename ends the run by the signal, removing the run's own file;
// one that comes once the new pack is in place finds the run done, which ends as finished.
// Every signal that ends a program and can be caught does so.
TEST(PackOutput, ASignalAfterTheRenameEndsTheRunAsFinished)
{
    IO::TestDir dir;
    const std::string pack = dir.path("out.qdp");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                             SIGVTALRM, SIGRTMIN, SIGRTMAX}) {
        for (const bool renamed : {false, true}) {
            SCOPED_TRACE(std::to_string(signal) + (renamed ? " after" : " before"));
            dir.create("out.qdp", "the pack of before");
            const auto ends_as_it_should = [renamed, signal](int status) {
                return renamed ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                               : WIFSIGNALED(status) && WTERMSIG(status) == signal;
            };
            EXPECT_EXIT(
                {
                    // No core file of the signals that leave one.
                    const struct rlimit no_core {};
                    ::setrlimit(RLIMIT_CORE, &no_core);
                    std::signal(signal, SIG_DFL);
                    PackOutput::remove_on_signals();
                    PackOutput output(pack, 0644);
                    output.write("the new pack");
                    if (renamed)
                        output.commit();
                    std::raise(signal);
                    std::exit(0);
                },
                ends_as_it_should, "");
            EXPECT_EQ(dir.content("out.qdp"), renamed ? "the new pack" : "the pack of before");
            EXPECT_EQ(names_in(dir.path("")), std::set<std::string>{"out.qdp"});
        }
    }
}

} // namespace
} // namespace Qor::Pack
