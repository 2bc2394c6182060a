/*
 * Feeds the parser bytes from memory, and once from a file on disk, and compares what comes out.
 * Grammar and error cases go through parse_text, which flattens the statements and a final error
 * into one string, so that one comparison covers both what was read before the error and the error
 * itself. Tests of values, lines and source names look at the Statement objects instead.
 */
#include "core/type_mismatch.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "datafile/symbol.h"
#include "datafile/testcompressed.h"
#include "io/bufferedfile.h"
#include "io/memory.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

// A statement's shape: keyword, signature in parentheses, sub-statements in braces.
std::string shape(const Statement &st)
{
    std::string text = st.keyword + "(" + st.get_signature() + ")";
    // An empty block leaves no trace: "a {};" gives "a()", just as "a;" would.
    if (!st.sub.empty()) {
        text += "{";
        for (const Statement &sub : st.sub)
            text += shape(sub);
        text += "}";
    }
    return text;
}

// Collects statements up to the first invalid one, which marks the end. Errors pass through to the
// caller.
std::vector<Statement> parse_all(Parser &parser)
{
    std::vector<Statement> statements;
    while (true) {
        Statement st = parser.parse();
        if (!st.valid)
            return statements;
        statements.push_back(st);
    }
}

// A text that fails makes this throw a data_error; use parse_text where an error is expected.
std::vector<Statement> statements_of(const std::string &text, const std::string &source = "t")
{
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, source);
    return parse_all(parser);
}

// The shapes of every statement of a text, then "!" and the error's text if one ended it.
std::string parse_text(const std::string &text)
{
    IO::Memory memory(text.data(), text.size());
    std::string result;
    // The constructor already looks at the input, so it belongs inside the try block. Exceptions
    // other than data_error are not expected and fail the test.
    try {
        Parser parser(memory, "t");
        while (true) {
            Statement st = parser.parse();
            if (!st.valid)
                return result;
            // Added one by one, so that statements read before an error stay in the result: "a;b"
            // gives "a() " and then the error.
            result += shape(st) + " ";
        }
    } catch (const data_error &e) {
        return result + "!" + e.what();
    }
}

struct Case {
    std::string text;
    std::string expected;
};

// In the signatures i is an integer, f a floating-point number, s a string, e a symbol and b a
// boolean. The failing rows show that a semicolon is needed after a closing brace as well, and
// that a keyword can be neither a number nor a quoted string.
TEST(ParserTest, Grammar)
{
    const Case cases[] = {
        {"", ""},
        {"  // only a comment\n/* and another */", ""},
        {"a 1 2.5 \"s\" e true;", "a(ifseb) "},
        {"a;b;", "a() b() "},
        {"file \"x\" { slice 1 2; object 3; };", "file(s){slice(ii)object(i)} "},
        {"a {};", "a() "},
        {"a{b{c;};};", "a(){b(){c()}} "},
        {"a \"{\" \";\";", "a(ss) "},
        {"a", "!t:1: Qor::DataFile::syntax_error (at end of input)"},
        {"a;b", "a() !t:1: Qor::DataFile::syntax_error (at end of input)"},
        {"a 1", "!t:1: Qor::DataFile::syntax_error (at end of input)"},
        {"a { b; ", "!t:1: Qor::DataFile::syntax_error (at end of input)"},
        {"a { b; }", "!t:1: Qor::DataFile::syntax_error (at end of input)"},
        {"a { b }", "!t:1: Qor::DataFile::syntax_error (at '}')"},
        {"1;", "!t:1: Qor::DataFile::syntax_error (at '1')"},
        {";", "!t:1: Qor::DataFile::syntax_error (at ';')"},
        {"a };", "!t:1: Qor::DataFile::syntax_error (at '}')"},
        {"a {} x;", "!t:1: Qor::DataFile::syntax_error (at 'x')"},
        {"a { 1; };", "!t:1: Qor::DataFile::syntax_error (at '1')"},
        {"a { {", "!t:1: Qor::DataFile::syntax_error (at '{')"},
        {"a 08;", "!t:1: Qor::lexical_error (conversion of '08' to integer (base-8))"},
        {"a \"\\z\";", "!t:1: std::invalid_argument (c_unescape)"},
        {"a 1x;", "!t:1: Qor::DataFile::parse_error (after '1x')"},
        // The quoted text keeps the message on one line.
        {"\"unterminated\n{\n\tshader \"f",
         "!t:3: Qor::DataFile::parse_error (after '\"unterminated\\n{\\n\\tshader \"f')"},
        {"\"a\nb\\n\";", "!t:2: Qor::DataFile::syntax_error (at 'a\\nb\\n')"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_text(c.text), c.expected) << "input: " << c.text;
}

TEST(ParserTest, ArgumentValues)
{
    // The parser sees the string as a q and an escaped quote. A leading zero means octal, so 017
    // is 8 + 7 = 15.
    std::string text = "a -0x10 017 .5 \"q\\\"\" name false;";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    Statement st = parser.parse();
    // Stops the test on a mismatch, since the lines below index six arguments.
    ASSERT_EQ(st.get_signature(), "iifseb");
    EXPECT_EQ(st.args[0].value.value<long>(), -16);
    EXPECT_EQ(st.args[1].value.value<long>(), 15);
    EXPECT_EQ(st.args[2].value.value<double>(), 0.5);
    EXPECT_EQ(st.args[3].value.value<std::string>(), "q\"");
    EXPECT_EQ(st.args[4].value.value<Symbol>().name, "name");
    EXPECT_FALSE(st.args[5].value.value<bool>());
    EXPECT_EQ(st.source, "t");
    EXPECT_TRUE(st.valid);
}

TEST(ParserTest, LinesOfStatementsAndErrors)
{
    std::vector<Statement> all = statements_of("\n\na\n1\n2 {\n b; c\n;\n};\n// note\nd;\n");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].line, 3u); // the keyword's line, not where the arguments end
    EXPECT_EQ(all[0].sub.front().line, 6u);
    EXPECT_EQ(all[0].sub.back().line, 6u);
    EXPECT_EQ(all[1].line, 10u);

    EXPECT_EQ(parse_text("a;\n\nb 1\n 1x;"), "a() !t:4: Qor::DataFile::parse_error (after '1x')");
    EXPECT_EQ(parse_text("a {\n\n"), "!t:3: Qor::DataFile::syntax_error (at end of input)");
}

TEST(ParserTest, FailedParserStaysFailed)
{
    // The second statement is well-formed, so its rejection can come from nothing but the earlier
    // failure.
    std::string text = "a 1x; b;";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    EXPECT_THROW(parser.parse(), data_error);
    EXPECT_FALSE(parser);
    try {
        parser.parse();
        FAIL() << "a failed parser parsed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Parser::parse() !good");
    }
}

TEST(ParserTest, EndOfInputKeepsTheParserGood)
{
    std::string text = "a;";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    EXPECT_TRUE(parser.parse().valid);
    EXPECT_FALSE(parser); // the byte after ';' was looked at
    // Running out of bytes leaves good_ set, so further calls return the invalid statement instead
    // of throwing std::logic_error.
    EXPECT_FALSE(parser.parse().valid);
    EXPECT_FALSE(parser.parse().valid);
}

TEST(ParserTest, DeepNestingIsRejected)
{
    // A statement inside depth blocks, in the text and the JSON form.
    const struct {
        const char *form;
        std::string (*nested)(unsigned depth);
    } forms[] = {
        {"text",
         [](unsigned depth) {
             // Built from the inside out: depth 2 gives a{a{b true;};};
             std::string text = "b true;";
             for (unsigned n = 0; n < depth; ++n)
                 text = "a{" + text + "};";
             return text;
         }},
        {"JSON",
         [](unsigned depth) {
             std::string text = "\"b\": true";
             for (unsigned n = 0; n < depth; ++n)
                 text = "\"a\": {" + text + "}";
             // The outermost braces hold the top-level statement and are no block: depth 2 has
             // three pairs of braces but two statements named a.
             return "{" + text + "}";
         }},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.form);
        // Both forms must give the same shapes, so one set of expectations serves them.
        EXPECT_EQ(parse_text(form.nested(2)), "a(){a(){b(b)}} ");
        // Well-formed nesting up to the limit is read.
        std::string deepest = parse_text(form.nested(ParserMode::max_nesting));
        // Shapes of these inputs contain no exclamation mark, so finding one means an error.
        EXPECT_EQ(deepest.find('!'), std::string::npos) << deepest;
        EXPECT_EQ(parse_text(form.nested(ParserMode::max_nesting + 1)),
                  "!t:1: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
    }

    // The limit has to be noticed on the way down. Were it checked once a block closes, this input
    // would end in a different error or exhaust the stack by recursion.
    std::string unclosed;
    for (int n = 0; n < 1000000; ++n)
        unclosed += "a{";
    EXPECT_EQ(parse_text(unclosed),
              "!t:1: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
}

TEST(ParserTest, SourceRenaming)
{
    // Each name is put on the original source and not on the previous name, so "x" does not give
    // "pack.bin[part2][x]". The empty name restores the original.
    std::vector<Statement> all =
        statements_of("__src \"part2\"; a; __src \"x\"; b;\n__src \"\"; c;", "pack.bin");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].source, "pack.bin[part2]");
    EXPECT_EQ(all[1].source, "pack.bin[x]");
    EXPECT_EQ(all[2].source, "pack.bin");

    EXPECT_EQ(parse_text("__src \"n\"; a 1x;"), "!t[n]:1: Qor::DataFile::parse_error (after '1x')");
    std::string wrong_type = parse_text("__src 5;");
    // The 26 characters reach up to the opening parenthesis; the type names behind it are not
    // compared in full.
    EXPECT_EQ(wrong_type.substr(0, 26), "!t:1: Qor::type_mismatch (");
    EXPECT_NE(wrong_type.find("\nactual: long)"), std::string::npos);
    EXPECT_EQ(parse_text("__src;").substr(0, 26), "!t:1: Qor::type_mismatch (");
}

TEST(ParserTest, RawParsingReturnsControlStatements)
{
    std::string text = "__src \"s\"; __other 1; a;";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    // Raw parsing still carries out the control statement before returning it, as the renamed
    // source of the last statement shows.
    Statement src = parser.parse(true);
    EXPECT_TRUE(src.control);
    EXPECT_EQ(src.keyword, "__src");
    // The parser has no case of its own for this keyword and hands it to the text form, which
    // accepts it.
    EXPECT_EQ(parser.parse(true).keyword, "__other");
    Statement a = parser.parse(true);
    EXPECT_FALSE(a.control);
    EXPECT_EQ(a.source, "t[s]");
}

TEST(ParserTest, EndStopsReading)
{
    std::string text = "a; __end;\n\x01\x02 not { data";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    // Meeting "__end" yields the invalid statement once, which ends the loop. Unlike at the plain
    // end of input, the next call throws.
    std::vector<Statement> all = parse_all(parser);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(parser);
    EXPECT_THROW(parser.parse(), std::logic_error);
    // Only the line break after "__end;" was looked at.
    EXPECT_EQ(memory.tell(), static_cast<IO::SeekOffset>(text.find('\x01')));
}

TEST(ParserTest, CompressedRest)
{
    // The bytes behind the compressed stream must not turn up as statements.
    std::vector<Statement> all = statements_of(
        "a 1;\n__z;\n" + DataFile::Test::compressed("b 2;\nc {\n d;\n};\n") + "ignored");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(shape(all[1]) + shape(all[2]), "b(i)c(){d()}");
    EXPECT_EQ(all[2].sub.front().line, 5u);

    // A second "__z" inside the compressed part nests another stream.
    std::string twice =
        "__z;\n" + DataFile::Test::compressed("a;\n__z;\n" + DataFile::Test::compressed("b;"));
    EXPECT_EQ(parse_text(twice), "a() b() ");
}

TEST(ParserTest, BracesFirstMakeJson)
{
    // A member's name becomes the keyword, while an array without a name gets "[]".
    EXPECT_EQ(parse_text("{\"a\": 1}"), "a(i) ");
    EXPECT_EQ(parse_text("[1]"), "[](i) ");
    // A blank first makes it text, which fails there.
    EXPECT_EQ(parse_text(" {\"a\": 1}"), "!t:1: Qor::DataFile::syntax_error (at '{')");
}

TEST(ParserTest, ReadsBufferedFiles)
{
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char path[] = "/tmp/qor-parser-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string text;
    for (int n = 0; n < 2000; ++n)
        text += "item " + std::to_string(n) + " \"name\" { value 1.5; };\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The file is opened again by its path below, so the descriptor is no longer needed.
    close(fd);

    std::vector<Statement> all;
    {
        // The inner block ends the parser and the file before the path is removed, while the
        // statements live on.
        IO::BufferedFile file(path, IO::M_READ);
        Parser parser(file, path);
        all = parse_all(parser);
    }
    std::remove(path);
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_EQ(all.back().args[0].value.value<long>(), 1999);
    EXPECT_EQ(all.back().line, 2000u);
}

} // namespace
} // namespace Qor::DataFile
