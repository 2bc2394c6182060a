#include "core/getopt.h"
#include "core/usage_error.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every allocation of a parse made to fail in turn: out of memory must leave the parse as
// std::bad_alloc, never as a command-line error, even where memory is back at once, and the
// same words parsed again must give what a fresh parser gives.

namespace Qor {
namespace {

using Testing::AllocationHooks;

struct Values {
    std::string output;
    bool verbose = false;
    float rate = 1;
    std::string input;

    bool operator==(const Values &) const = default;
};

void PrintTo(const Values &v, std::ostream *out)
{
    *out << "{output '" << v.output << "', verbose " << v.verbose << ", rate " << v.rate
         << ", input '" << v.input << "'}";
}

// Stores a string, and has memory back at once where it ran out, as when the allocation that
// failed was a large one: what the parser makes of the failure then runs as it would with
// memory to spare.
class RecoveringStore : public GetOpt::Store {
public:
    explicit RecoveringStore(std::string &variable)
        : variable_(&variable)
    {}
    RecoveringStore *clone() const override { return new RecoveringStore(*this); }
    bool is_list() const override { return false; }
    void store() override {}
    void store(const std::string &value) override
    {
        try {
            *variable_ = value;
        } catch (const std::bad_alloc &) {
            AllocationHooks::disarm();
            throw;
        }
    }

private:
    std::string *variable_;
};

// Values long enough that every store allocates.
struct Parser {
    Parser()
    {
        getopt.add_option('o', "output", RecoveringStore(values.output), GetOpt::REQUIRED_ARG);
        getopt.add_option('v', "verbose", GetOpt::SimpleStore<bool>(values.verbose),
                          GetOpt::NO_ARG);
        getopt.add_option('r', "rate", GetOpt::SimpleStore<float>(values.rate),
                          GetOpt::REQUIRED_ARG);
        getopt.add_argument("input", RecoveringStore(values.input), GetOpt::REQUIRED_ARG);
    }

    void parse(std::vector<const char *> words)
    {
        words.insert(words.begin(), "a-program-name-that-allocates");
        getopt(static_cast<unsigned>(words.size()), words.data());
    }

    std::vector<std::string> left_over() const
    {
        std::vector<std::string> words;
        for (const GetOpt::LeftOver &left : getopt.get_left_over())
            words.push_back(left.word + "|" + left.joined);
        return words;
    }

    Values values;
    GetOpt getopt;
};

TEST(GetOptErrorPaths, OutOfMemoryIsNoUsageError)
{
    const std::vector<std::vector<const char *>> cases = {
        {"--output=an-output-file-with-a-long-name", "-v", "--rate", "2.5",
         "an-input-file-with-a-long-name", "a-word-left-over-at-the-end"},
        {"-vo", "another-output-file-with-a-long-name", "-r1e3", "--",
         "-an-input-that-looks-like-an-option"},
    };
    for (const auto &words : cases) {
        SCOPED_TRACE(words.front());
        Parser fresh;
        fresh.parse(words);
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [] { return Parser(); },
            [&](Parser &parser) {
                try {
                    parser.parse(words);
                } catch (const usage_error &e) {
                    ADD_FAILURE() << "out of memory wrapped: " << e.what();
                }
            },
            [&](Parser &parser, std::size_t) {
                parser.parse(words);
                EXPECT_EQ(parser.values, fresh.values);
                EXPECT_EQ(parser.left_over(), fresh.left_over());
            });
        EXPECT_GT(walked, 0u);
    }
}

} // namespace
} // namespace Qor
