/*
 * Pins down how statements are built from tokens, located in messages and copied, and how
 * StatementInfo lays out argument storage. Most token tests go through with_token, which appends
 * one token to a fresh statement, and then read back the signature letter, the Variant or the kept
 * text. The last two tests work from a signature alone.
 */
#include "datafile/argumentstore.h"
#include "datafile/data_error.h"
#include "datafile/statement.h"
#include "datafile/statementinfo.h"
#include "datafile/symbol.h"
#include "datafile/syntax_error.h"
#include "strings/lexical_error.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

Statement with_token(int type, const std::string &text)
{
    Statement st("k");
    st.append_from_token(Token{type, text});
    return st;
}

TEST(StatementTest, LocationAndErrorTexts)
{
    Statement st("pass");
    st.source = "pipe.tech";
    EXPECT_EQ(st.get_location(), "pipe.tech");
    st.line = 12;
    EXPECT_EQ(st.get_location(), "pipe.tech:12");

    EXPECT_STREQ(data_error("scene.bin", 0, "broken").what(), "scene.bin: broken");
    data_error located("a.txt", 7, "broken");
    EXPECT_STREQ(located.what(), "a.txt:7: broken");
    EXPECT_EQ(located.get_source(), "a.txt");
    EXPECT_EQ(located.get_line(), 7u);
    EXPECT_STREQ(data_error("a.txt", 3, syntax_error(";")).what(),
                 "a.txt:3: Qor::DataFile::syntax_error (at ';')");
    data_error placed("a.txt", 3, 14, syntax_error(";"));
    EXPECT_STREQ(placed.what(), "a.txt:3:14: Qor::DataFile::syntax_error (at ';')");
    EXPECT_EQ(placed.get_line(), 3u);
}

TEST(StatementTest, ControlFlagFollowsKeyword)
{
    EXPECT_TRUE(Statement("__src").control);
    EXPECT_FALSE(Statement("_src").control);
    EXPECT_TRUE(Statement("x").valid);
    EXPECT_FALSE(Statement().valid);
}

TEST(StatementTest, IntegerTokens)
{
    // With base 0 the prefix decides: "017" is octal, 1 * 8 + 7 = 15, and "-0x10" is hexadecimal,
    // -16. "0x" without digits reads as 0, and the last case is the largest 64-bit long.
    struct Case {
        const char *text;
        long value;
    } cases[] = {{"-0x10", -16}, {"017", 15}, {"0", 0},
                 {"+7", 7},      {"0x", 0},   {"9223372036854775807", 9223372036854775807L}};
    for (const Case &c : cases) {
        Statement st = with_token(Token::INTEGER, c.text);
        ASSERT_EQ(st.get_signature(), "i") << c.text;
        EXPECT_EQ(st.args[0].value.value<long>(), c.value) << c.text;
    }
}

TEST(StatementTest, OtherTokens)
{
    EXPECT_DOUBLE_EQ(with_token(Token::FLOAT, "1.5E-3").args[0].value.value<double>(), 1.5e-3);
    // A sign and a point without digits read as zero.
    EXPECT_DOUBLE_EQ(with_token(Token::FLOAT, "+.").args[0].value.value<double>(), 0.0);
    EXPECT_EQ(with_token(Token::STRING, "a b").args[0].value.value<std::string>(), "a b");
    EXPECT_TRUE(with_token(Token::IDENTIFIER, "true").args[0].value.value<bool>());
    EXPECT_FALSE(with_token(Token::IDENTIFIER, "false").args[0].value.value<bool>());

    // Only the lowercase words are booleans, so this one becomes a Symbol.
    Statement symbol = with_token(Token::IDENTIFIER, "True");
    EXPECT_EQ(symbol.get_signature(), "e");
    EXPECT_EQ(symbol.args[0].value.value<Symbol>().name, "True");
}

// A float parameter's refusal quotes such a number as written, from any copy of the statement.
TEST(StatementTest, NumbersThatAFloatCannotHoldKeepTheirText)
{
    // The largest float is about 3.4028235e38: this number still fits, so no text is kept, while
    // the next one becomes infinite as a float.
    EXPECT_EQ(with_token(Token::FLOAT, "3.4e38").args[0].text.get(), "");
    const Statement beyond = with_token(Token::FLOAT, "-3.4028236e38");
    // Assigning over an existing statement tests copy assignment beside the copy construction in
    // the list below.
    Statement assigned("x");
    assigned = beyond;
    for (const Statement &st : {beyond, Statement(beyond), assigned})
        EXPECT_EQ(st.args[0].text.get(), "-3.4028236e38");
}

TEST(StatementTest, BadTokensLeaveTheStatementUnchanged)
{
    Statement st("k");
    // The leading zero selects octal, which has no digit 8.
    EXPECT_THROW(st.append_from_token(Token{Token::INTEGER, "08"}), lexical_error);
    EXPECT_THROW(st.append_from_token(Token{Token::INTEGER, "99999999999999999999"}),
                 lexical_error);
    try {
        st.append_from_token(Token{Token::SPECIAL, ";"});
        FAIL() << "a special token was appended";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Statement::append_from_token");
    }
    EXPECT_TRUE(st.args.empty());
}

TEST(StatementTest, CopiesAreIndependent)
{
    Statement st("a");
    st.append_from_token(Token{Token::STRING, "x"});
    st.sub.emplace_back("b");

    Statement copy = st;
    // Writes through the copy's Variant, so the test fails if copies share their string.
    copy.args[0].value.value<std::string>() = "y";
    copy.sub.front().keyword = "c";
    copy.sub.emplace_back("d");

    EXPECT_EQ(st.args[0].value.value<std::string>(), "x");
    ASSERT_EQ(st.sub.size(), 1u);
    EXPECT_EQ(st.sub.front().keyword, "b");
}

TEST(StatementTest, ArgumentLayout)
{
    EXPECT_EQ(StatementInfo("k", "").size, 0u);
    EXPECT_TRUE(StatementInfo("k", "").offsets.empty());

    StatementInfo b("k", "b");
    EXPECT_EQ(b.offsets, std::vector<std::uint32_t>{0});
    EXPECT_EQ(b.size, 1u);

    StatementInfo iss("k", "iss");
    // The long fills bytes 0 to 7, and the first string starts at 8. The second follows without a
    // gap because a type's size is a multiple of its alignment.
    EXPECT_EQ(iss.offsets, (std::vector<std::uint32_t>{0, 8, 8 + sizeof(std::string)}));
    EXPECT_EQ(iss.size, 8 + 2 * sizeof(std::string));

    // Values after a bool are aligned.
    StatementInfo bf("k", "bf");
    // The bool ends at byte 1; with a double aligned to 8, the offset is rounded up to 8.
    EXPECT_EQ(bf.offsets[1] % alignof(double), 0u);
}

TEST(StatementTest, ArgumentStoreHoldsEveryLetter)
{
    StatementInfo info("k", "bifse");
    ArgumentStore args(info);
    // Before any assignment the arguments read as false, zero and empty text.
    EXPECT_FALSE(args.boolean(0));
    EXPECT_EQ(args.integer(1), 0);
    EXPECT_TRUE(args.text(3).empty());

    args.boolean(0) = true;
    args.integer(1) = -5;
    args.real(2) = 2.5;
    args.text(3) = std::string(100, 's'); // long enough to own heap memory
    // The letter e is stored as a string, so text() serves it like s.
    args.text(4) = "red";

    // Reads through a const reference, so the const accessors are tested too.
    const ArgumentStore &view = args;
    EXPECT_TRUE(view.boolean(0));
    EXPECT_EQ(view.integer(1), -5);
    EXPECT_EQ(view.real(2), 2.5);
    EXPECT_EQ(view.text(3), std::string(100, 's'));
    EXPECT_EQ(view.text(4), "red");
}

} // namespace
} // namespace Qor::DataFile
