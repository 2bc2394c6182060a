/*
 * Table-driven tests of the tokenizer. Each input gets a parser of its own over memory, which is
 * asked for one token; the token or the exception is flattened into a string and compared with the
 * expected one. Text after the first token therefore matters only as what ends that token.
 */
#include "datafile/input.h"
#include "datafile/parse_error.h"
#include "datafile/textparser.h"
#include "io/memory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

// The first token of a text as "KIND:text", or "error:" and the message.
std::string first_token(const std::string &text)
{
    // Indexed by Token::Type, so the names must keep the order of that enum.
    static const char *const kinds[] = {"INTEGER", "FLOAT", "STRING", "IDENTIFIER", "SPECIAL"};
    IO::Memory memory(text.data(), text.size());
    Input in(memory);
    std::string source = "test";
    TextParser parser(in, source);
    try {
        Token token = parser.parse_token();
        return std::string(kinds[token.type]) + ":" + token.text;
    } catch (const std::exception &e) {
        // Failures are told apart by their message alone; the type of the exception is not
        // checked.
        return std::string("error:") + e.what();
    }
}

struct Case {
    std::string text;
    std::string expected;
};

// A mismatch does not stop the loop, so one run reports each failing input of a table.
void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(first_token(c.text), c.expected) << "input: " << c.text;
}

TEST(TokenizerTest, Numbers)
{
    // An error quotes the text up to and including the byte that cannot follow: "12ab" stops at
    // the a and gives '12a'. An exponent straight after a lone 0 is refused, while "0.0e5" passes
    // because of its point.
    check({
        {"0 ", "INTEGER:0"},
        {"08 ", "INTEGER:08"}, // refused later by the octal conversion
        {"017;", "INTEGER:017"},
        {"018 ", "error:after '018'"},
        {"0x1F}", "INTEGER:0x1F"},
        {"0X1F ", "error:after '0X'"},
        {"0x ", "INTEGER:0x"},
        {"-12 ", "INTEGER:-12"},
        {"+7/", "INTEGER:+7"},
        {". ", "FLOAT:."},
        {"+. ", "FLOAT:+."},
        {".5 ", "FLOAT:.5"},
        {"5. ", "FLOAT:5."},
        {"-2.0 ", "FLOAT:-2.0"},
        {"1e3 ", "FLOAT:1e3"},
        {"1.5E-3 ", "FLOAT:1.5E-3"},
        {"0.0e5 ", "FLOAT:0.0e5"},
        {"0e5 ", "error:after '0e'"},
        {"1e ", "error:after '1e '"},
        {"12ab ", "error:after '12a'"},
        {"- ", "error:after '- '"},
        {"1.2.3 ", "error:after '1.2.'"},
    });
}

TEST(TokenizerTest, StringsAndIdentifiers)
{
    // A closing quote must be followed by something that can end a token, so "abc"x fails at the
    // x. A leading backslash lets an identifier begin with a digit or a dash and is dropped from
    // the text. Bytes above 0x7f pass inside strings only.
    check({
        {"\"a\\tb\\\"c\" ", "STRING:a\tb\"c"},
        {"\"\" ", "STRING:"},
        {"\"{\"}", "STRING:{"},
        {"\"a\nb\" ", "STRING:a\nb"},
        {"\"\xc3\xa9\" ", "STRING:\xc3\xa9"},
        {"\"\\q\" ", "error:c_unescape"},
        {"\"abc\"x ", "error:after '\"abc\"x'"},
        {"abc-d_1 ", "IDENTIFIER:abc-d_1"},
        {"_x{", "IDENTIFIER:_x"},
        {"\\1st ", "IDENTIFIER:1st"},
        {"\\-x ", "IDENTIFIER:-x"},
        {"a.b ", "error:after 'a.'"},
        {"\xc3\xa9 ", "error:after '\xc3'"},
        {"ab\x80 ", "error:after 'ab\x80'"},
    });
}

TEST(TokenizerTest, PunctuationBlanksAndComments)
{
    check({
        {"", "SPECIAL:"},
        {" \t\r\n\v\f", "SPECIAL:"},
        {";x", "SPECIAL:;"},
        {"{", "SPECIAL:{"},
        {"}", "SPECIAL:}"},
        {"/* x */ a ", "IDENTIFIER:a"},
        {"/*/ a ", "IDENTIFIER:a"},
        {"/**/a ", "IDENTIFIER:a"},
        {"/* a /* b */ c ", "IDENTIFIER:c"},
        {"// x\na ", "IDENTIFIER:a"},
        {"// x */\na ", "IDENTIFIER:a"},
        {"a// x\n", "IDENTIFIER:a"},
        {"/* x */", "SPECIAL:"},
        {"/* x", "error:at end of input"},
        {"/* x *", "error:at end of input"},
        {"// x", "error:at end of input"},
        {"/x", "error:after '/'"},
    });
}

// A token that the end of the input cuts off is still a token when it could end there; one
// that cannot is an error, never silently dropped.
TEST(TokenizerTest, EndOfInputEndsTokens)
{
    // With no byte left to quote, these errors name the end of the input instead.
    check({
        {"abc", "IDENTIFIER:abc"},
        {"12", "INTEGER:12"},
        {"0x", "INTEGER:0x"},
        {"1.5", "FLOAT:1.5"},
        {"\"s\"", "STRING:s"},
        {"\"s", "error:at end of input"},
        {"\"s\\", "error:at end of input"},
        {"1e", "error:at end of input"},
        {"-", "error:at end of input"},
    });
}

} // namespace
} // namespace Qor::DataFile
