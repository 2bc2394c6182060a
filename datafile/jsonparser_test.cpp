/*
 * Checks the JSON form of data files, mostly through Parser, which is given a text and a source
 * name. json reads a whole text and renders its statements and the error that ended it as one
 * string, so that a case compares input and outcome at once. Further tests cover positions,
 * escapes and loading through Loader classes.
 */
#include "datafile/data_error.h"
#include "datafile/jsonparser.h"
#include "datafile/parser.h"
#include "datafile/testitems.h"
#include "io/memory.h"
#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;

// The letter in front shows the type, so 1 and 1.0 stay apart as i1 and f1.000000. A signature
// without a case of its own is read as a Symbol.
std::string argument_text(const Value &arg)
{
    switch (arg.signature) {
    case 'i':
        return "i" + std::to_string(arg.value.value<long>());
    case 'f':
        return "f" + std::to_string(arg.value.value<double>());
    case 's':
        return "s\"" + arg.value.value<std::string>() + "\"";
    case 'b':
        return arg.value.value<bool>() ? "true" : "false";
    default:
        return "e" + arg.value.value<Symbol>().name;
    }
}

// A block without statements is left out, so {"s": {}} and a bare keyword render alike.
std::string render(const Statement &st)
{
    std::string text = st.keyword;
    for (const Value &arg : st.args)
        text += " " + argument_text(arg);
    if (!st.sub.empty()) {
        text += " {";
        for (const Statement &sub : st.sub)
            text += " " + render(sub);
        text += " }";
    }
    return text;
}

// The statements of a JSON text, one per line, then "!" and the error if one ended it.
std::string json(const std::string &text)
{
    IO::Memory memory(text.data(), text.size());
    std::string result;
    try {
        Parser parser(memory, "j");
        while (parser) {
            Statement st = parser.parse();
            // The parser still tests true before the closing bracket is read, so the end shows
            // first as an invalid statement.
            if (!st.valid)
                break;
            result += render(st) + "\n";
        }
    } catch (const data_error &e) {
        result += std::string("!") + e.what();
    }
    return result;
}

struct Case {
    std::string text;
    std::string expected;
};

// The keyword gains one "[]" for each array around an element, while members keep their plain key.
// Equal keys are not merged: both "a" statements come out, in order. Empty documents give no
// statement.
TEST(JsonParserTest, StatementShapes)
{
    const Case cases[] = {
        {R"({"a": 1, "b": [2, "x"]})", "a i1\nb { b[] i2 b[] s\"x\" }\n"},
        {R"([1, {"k": true}])", "[] i1\n[] { k true }\n"},
        {R"({"o": {"p": {"q": false}, "r": []}, "s": {}})", "o { p { q false } r }\ns\n"},
        {R"([[1, [2]], []])", "[] { [][] i1 [][] { [][][] i2 } }\n[]\n"},
        {R"({"a": 1, "a": 2})", "a i1\na i2\n"},
        {"[]", ""},
        {"{}", ""},
        {"{\n\"a\":\n1,\n\"b\": 2}", "a i1\nb i2\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(json(c.text), c.expected) << c.text;
}

TEST(JsonParserTest, ValuesAreTypedAsInText)
{
    // null and other bare words become symbols. -.5 has no integer part, +3 loses its sign and
    // 2E-2 is 0.02; floats print with the six decimals of std::to_string.
    EXPECT_EQ(json(R"([-7, 1.5e3, -.5, 2E-2, 0, +3, null, true, false, "s", word])"),
              "[] i-7\n[] f1500.000000\n[] f-0.500000\n[] f0.020000\n[] i0\n[] i3\n"
              "[] enull\n[] true\n[] false\n[] s\"s\"\n[] eword\n");
}

TEST(JsonParserTest, LinesAndSources)
{
    std::string text = "{\"a\": 1,\n\"b\":\n[2,\n3]}";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "j");
    Statement a = parser.parse();
    Statement b = parser.parse();
    EXPECT_EQ(a.get_location(), "j:1");
    EXPECT_EQ(b.get_location(), "j:2");
    EXPECT_EQ(b.sub.back().get_location(), "j:4");
    EXPECT_FALSE(parser.parse().valid);
    EXPECT_FALSE(parser);
}

TEST(JsonParserTest, Escapes)
{
    EXPECT_EQ(JsonParser::unescape(R"(\u00e9\n)"), "\xc3\xa9\n");
    EXPECT_EQ(JsonParser::unescape(R"(\"\\\/\b\f\r\t)"), "\"\\/\b\f\r\t");
    EXPECT_EQ(JsonParser::unescape(R"(\u20AC\u20ac)"), "\xe2\x82\xac\xe2\x82\xac");
    EXPECT_EQ(JsonParser::unescape("\xc3\xa9 plain"), "\xc3\xa9 plain");
    EXPECT_EQ(json(R"({"k\"ey": "a\u0041"})"), "k\"ey s\"aA\"\n");

    // The last has a letter outside ASCII among the digits.
    const std::string e_acute = "\xc3\xa9";
    for (const std::string &bad :
         {std::string(R"(\x)"), std::string(R"(\u12)"), std::string(R"(\u12G4)"),
          std::string(R"(\u00)"), std::string("\\"), R"(\u)" + e_acute + "00"})
        EXPECT_THROW(JsonParser::unescape(bad), std::invalid_argument) << bad;
    // Surrogates are not paired up; the encoder refuses them.
    EXPECT_THROW(JsonParser::unescape(R"(\ud83d\ude00)"), StringCodec::invalid_character);
    EXPECT_THROW(JsonParser::unescape("\xc3"), StringCodec::invalid_sequence);
    // Within a document the exception is wrapped in a data_error with source and line.
    EXPECT_EQ(json(R"({"a": "\q"})"), "!j:1: std::invalid_argument (JsonParser::unescape)");
}

TEST(JsonParserTest, Errors)
{
    // parse_error quotes the token up to and with the refused character, as in 1.2. for 1.2.3;
    // syntax_error quotes a whole token that stands in the wrong place. An error inside a block
    // loses its top-level statement, so {"a": {"b": 1,}} yields no a. A number cut off by the end
    // of the input fails because a delimiter has to follow it.
    const Case cases[] = {
        {R"({"a": 1,})", "a i1\n!j:1: Qor::DataFile::syntax_error (at '}')"},
        {R"([1,])", "[] i1\n!j:1: Qor::DataFile::syntax_error (at ']')"},
        {R"({"a" 1})", "!j:1: Qor::DataFile::syntax_error (at '1')"},
        {R"({"a": 1 "b": 2})", "a i1\n!j:1: Qor::DataFile::syntax_error (at 'b')"},
        {R"([1 2])", "[] i1\n!j:1: Qor::DataFile::syntax_error (at '2')"},
        {R"({1: 2})", "!j:1: Qor::DataFile::syntax_error (at '1')"},
        {R"({"a": [1 2]})", "!j:1: Qor::DataFile::syntax_error (at '2')"},
        {R"({"a": {"b": 1,}})", "!j:1: Qor::DataFile::syntax_error (at '}')"},
        {R"({"a": :})", "!j:1: Qor::DataFile::syntax_error (at ':')"},
        {R"({"a": 12x})", "!j:1: Qor::DataFile::parse_error (after '12x')"},
        {R"({"a": 1.2.3})", "!j:1: Qor::DataFile::parse_error (after '1.2.')"},
        {R"({"a": 1e+x})", "!j:1: Qor::DataFile::parse_error (after '1e+x')"},
        {R"({"a": 1e+})", "!j:1: Qor::lexical_error (conversion of '+' to integer)"},
        {R"({"a": .})", "a f0.000000\n"},
        {R"({"a": tru3})", "!j:1: Qor::DataFile::parse_error (after 'tru3')"},
        {R"({"a": "x"y})", "!j:1: Qor::DataFile::parse_error (after '\"x\"y')"},
        {R"({"a": @})", "!j:1: Qor::DataFile::parse_error (after '@')"},
        {R"({"a": -})", "!j:1: Qor::lexical_error (conversion of '-' to integer)"},
        {"{\"a\": [", "!j:1: Qor::DataFile::syntax_error (at end of input)"},
        {"{\"a\": 1", "!j:1: Qor::DataFile::parse_error (after '1')"},
        {"{\"a\": \"open", "!j:1: Qor::DataFile::parse_error (after '\"open')"},
        {"{\"a\"", "!j:1: Qor::DataFile::parse_error (after '\"a\"')"},
        {"{\"a\": 1,", "a i1\n!j:1: Qor::DataFile::syntax_error (at end of input)"},
        {"[", "!j:1: Qor::DataFile::syntax_error (at end of input)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(json(c.text), c.expected) << c.text;
    // The first bracket opens the document and the second a block at depth 0, so the 258th would
    // be at depth 256 and is refused before the recursion goes deeper.
    EXPECT_EQ(json(std::string(100000, '[')),
              "!j:1: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
}

TEST(JsonParserTest, OnlyWhiteSpaceFollowsTheDocument)
{
    EXPECT_EQ(json("{\"a\": 1}\n \t\n"), "a i1\n");
    // The element is returned before x is seen; only the next call of parse checks what follows
    // the bracket.
    EXPECT_EQ(json("[1]\nx"), "[] i1\n!j:2: Qor::DataFile::syntax_error (at 'x')");
    EXPECT_EQ(json("{}{}"), "!j:1: Qor::DataFile::syntax_error (at '{')");
    // A control statement ends the data inside the document.
    EXPECT_EQ(json(R"({"a": 1, "__end": 0, "b": 2} and more)"), "a i1\n");
}

TEST(JsonParserTest, LoadingEndsWithTheDocument)
{
    // Trailing white space must not make the loader look for another statement.
    for (std::string text : {"{\"size\": 4}", "{\"size\": 4}\n", "{\"size\": 4}  \n\n"}) {
        Image image;
        Image::Loader loader(image);
        IO::Memory memory(text.data(), text.size());
        Parser parser(memory, "j");
        loader.load(parser);
        EXPECT_EQ(image.size, 4);
    }

    // Collection files too.
    Resources resources;
    std::string text = "{\"image\": \"a\", \"cube\": \"b\"}\n";
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "j");
    Collection::Loader(resources).load(parser);
    EXPECT_NO_THROW(resources.get<Cube>("b"));
}

} // namespace
} // namespace Qor::DataFile
