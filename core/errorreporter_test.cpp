/*
 * Checks the stack of error reporters through its one global entry point, the innermost reporter.
 * Each recorder writes its name and the message into a shared log, so the log shows who was asked
 * and in what order. The stack is process-wide, so each test ends with it empty again.
 */
#include "core/errorreporter.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::Debug {
namespace {

class Recorder : public ErrorReporter {
public:
    Recorder(const char *name, std::vector<std::string> &log)
        : name_(name)
        , log_(log)
    {}

    bool report_uncaught_exception(const std::exception &e) override
    {
        log_.push_back(name_ + ": " + e.what());
        return true;
    }

private:
    std::string name_;
    // A reference, so the log must be declared before the recorders and outlive them.
    std::vector<std::string> &log_;
};

void report(const char *what)
{
    if (ErrorReporter *reporter = ErrorReporter::get_innermost())
        reporter->report_uncaught_exception(std::runtime_error(what));
}

TEST(ErrorReporter, InnermostIsAskedAndUnstacks)
{
    std::vector<std::string> log;
    EXPECT_EQ(ErrorReporter::get_innermost(), nullptr);
    {
        Recorder a("A", log);
        {
            Recorder b("B", log);
            report("one");
        }
        report("two");
    }
    EXPECT_EQ(ErrorReporter::get_innermost(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"B: one", "A: two"}));
}

TEST(ErrorReporter, OutOfOrderDestructionLeavesNoDanglingReporter)
{
    std::vector<std::string> log;
    auto *a = new Recorder("A", log);
    auto *b = new Recorder("B", log);
    auto *c = new Recorder("C", log);
    // The stack is C, B, A from the innermost outwards. Removing B from the middle must link C to
    // A, which shows when C goes next and A becomes the innermost.
    delete b;
    EXPECT_EQ(ErrorReporter::get_innermost(), c);
    delete c;
    EXPECT_EQ(ErrorReporter::get_innermost(), a);
    delete a;
    EXPECT_EQ(ErrorReporter::get_innermost(), nullptr);
}

} // namespace
} // namespace Qor::Debug
