#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "datafile/testcompressed.h"
#include "datafile/testwriter.h"
#include "io/memory.h"
#include "io/teststream.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

// Every allocation of a parse made to fail in turn. A parser has taken the bytes of the
// statement from its stream and cannot read them again: it stays failed, says so, and lets
// the caller see the std::bad_alloc itself.

namespace Qor::DataFile {
namespace {

using Testing::AllocationHooks;

std::string binary_form()
{
    TestWriter w("a 1;\n__bin;\n");
    w.define(1, "item-with-a-long-keyword", "bifse").entry(7, "a-symbol-with-a-long-name");
    w.define(2, "leaf", "s").precision(64);
    w.integer(1).boolean(true).integer(-300).real(0.25, 64).string("a text long enough");
    w.integer(7).integer(2);
    w.integer(2).string("another text that allocates").integer(0);
    w.integer(2).string("short").integer(0);
    w.integer(2).string("the last one").integer(0);
    return w.bytes;
}

// Each form, with statements that allocate for their keywords, values and blocks.
const struct {
    const char *form;
    std::string data;
} inputs[] = {
    {"text", "an-item-with-a-long-keyword 1 2.5 \"a string long enough to allocate\" symbol true;\n"
             "block \"name\" { inner-statement 1; another-inner-statement \"text\" { leaf; }; };\n"
             "// a comment\n__src \"a-renamed-source-with-a-long-name\"; last 0x1F -7 .5e3;\n"},
    {"binary", binary_form()},
    {"JSON", R"({"an-item-with-a-long-keyword": [1, 2.5, "a string long enough to allocate"],)"
             R"( "block": {"inner-statement": true, "list": [[1, 2], {"leaf": null}]}})"},
    {"compressed",
     "first 1;\n__z;\n" + DataFile::Test::compressed(
                              "second-statement-with-a-long-keyword \"and a long string value\";\n"
                              "third { fourth 4; };\n")},
};

struct Parsing {
    explicit Parsing(const std::string &data)
        : memory(data.data(), data.size())
        , parser(memory, "a-source-name-long-enough-to-allocate")
    {}
    IO::Memory memory;
    Parser parser;
};

std::size_t statements_in(const std::string &data)
{
    Parsing parsing(data);
    std::size_t count = 0;
    while (parsing.parser.parse().valid)
        ++count;
    return count;
}

TEST(ParserErrorPaths, AParseThatRunsOutOfMemoryLeavesTheParserFailed)
{
    for (const auto &input : inputs) {
        const std::size_t count = statements_in(input.data);
        ASSERT_GT(count, 1u) << input.form;
        // Each statement, and the end after the last, which may take nothing.
        for (std::size_t parsed = 0; parsed <= count; ++parsed) {
            SCOPED_TRACE(testing::Message() << input.form << " after " << parsed);
            const auto parsing_next = [&] {
                auto parsing = std::make_unique<Parsing>(input.data);
                for (std::size_t i = 0; i < parsed; ++i)
                    parsing->parser.parse();
                return parsing;
            };
            AllocationHooks::fail_each_in_turn(
                parsing_next, [](auto &parsing) { parsing->parser.parse(); },
                [](auto &parsing, std::size_t) {
                    EXPECT_FALSE(parsing->parser);
                    EXPECT_EQ(parsing->parser.peek(0), nullptr);
                    EXPECT_THROW(parsing->parser.parse(), std::logic_error);
                },
                {.fewest_failures = parsed < count ? 1u : 0u});
        }
    }
}

// Direct loading looks ahead at the binary form's definitions.
TEST(ParserErrorPaths, APeekThatRunsOutOfMemoryLeavesTheParserFailed)
{
    // Definitions before each statement, which the look-ahead reads.
    TestWriter w;
    for (long id = 1; id <= 3; ++id) {
        w.define(id, "a-keyword-long-enough-to-allocate-" + std::to_string(id), "s");
        w.entry(id, "a-string-table-entry-long-enough-" + std::to_string(id));
        w.integer(id).string("an argument long enough to allocate").integer(0);
    }
    const std::string data = w.bytes;
    const std::size_t count = statements_in(data);
    std::size_t failed = 0;
    for (std::size_t parsed = 0; parsed <= count; ++parsed) {
        SCOPED_TRACE(parsed);
        failed += AllocationHooks::fail_each_in_turn(
            [&] {
                auto parsing = std::make_unique<Parsing>(data);
                for (std::size_t i = 0; i < parsed; ++i)
                    parsing->parser.parse();
                return parsing;
            },
            [](auto &parsing) { parsing->parser.peek(0); },
            [](auto &parsing, std::size_t) {
                EXPECT_FALSE(parsing->parser);
                EXPECT_EQ(parsing->parser.peek(0), nullptr);
                EXPECT_THROW(parsing->parser.parse(), std::logic_error);
            },
            {.fewest_failures = 0});
    }
    EXPECT_GT(failed, 0u);
}

// A stream that runs out of memory after some bytes.
class FailingStream : public IO::TestStream {
public:
    FailingStream(const std::string &data, unsigned reads)
        : TestStream(data)
        , reads_left_(reads)
    {}

protected:
    unsigned do_read(char *bytes, unsigned size) override
    {
        if (reads_left_-- == 0)
            throw std::bad_alloc();
        return TestStream::do_read(bytes, size);
    }

private:
    unsigned reads_left_;
};

// Other errors become data_errors that say where they happened; running out of memory is no
// fault of the data, and callers that catch std::bad_alloc must see it.
TEST(ParserErrorPaths, OutOfMemoryReachesTheCallerAsItself)
{
    FailingStream stream("a 1;\nb 2;\n", 6);
    Parser parser(stream, "t");
    EXPECT_TRUE(parser.parse().valid);
    EXPECT_THROW(parser.parse(), std::bad_alloc);
    EXPECT_FALSE(parser);
    EXPECT_THROW(parser.parse(), std::logic_error);
}

// A stream below a compressed file that fails once, at each of its calls in turn: the parse
// that meets the failure says so, and none takes it for the end of the data.
TEST(ParserErrorPaths, AFailureBelowACompressedFileIsNoEndOfTheData)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "statement-" + std::to_string(i) + " " + std::to_string(i * 7) + ";\n";
    const std::string data = "first 1;\n__z;\n" + DataFile::Test::compressed(text);
    const std::size_t count = statements_in(data);
    ASSERT_EQ(count, 301u);
    struct Parsing {
        explicit Parsing(const std::string &data)
            : below(data, IO::M_READ)
            , parser(below, "t")
        {
            below.max_read = 256;
        }
        IO::TestStream below;
        Parser parser;
        std::size_t parsed = 0;
        bool failed = false;
    };
    const unsigned walked = IO::fail_each_call_in_turn(
        [&] { return std::make_unique<Parsing>(data); },
        [](auto &parsing) {
            try {
                while (parsing->parser.parse().valid)
                    ++parsing->parsed;
            } catch (const data_error &) {
                parsing->failed = true;
            }
        },
        [&](auto &parsing) {
            EXPECT_TRUE(parsing->failed || parsing->parsed == count)
                << "ended after " << parsing->parsed << " statements without an error";
        });
    EXPECT_GT(walked, 1u);
}

} // namespace
} // namespace Qor::DataFile
