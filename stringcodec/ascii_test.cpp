/*
 * Runs the ASCII codec through the shared test helpers: the seven-bit range, the error messages,
 * and what the ignoring and transliterating modes give for input outside that range.
 */
#include "stringcodec/ascii.h"

#include "stringcodec/testcodec.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace Test;

TEST(Ascii, DecodesSevenBits)
{
    const Ascii ascii;
    // The explicit length of 4 keeps the leading NUL, at which a plain C string would end.
    EXPECT_EQ(decode(ascii, THROW_ON_ERROR, std::string("\0az\x7F", 4)), u({0, 'a', 'z', 0x7F}));
    EXPECT_EQ(decode_error(ascii, "ab\x80"), "80 (undefined ASCII character)");
    EXPECT_EQ(decode_error(ascii, "\xFF"), "FF (undefined ASCII character)");
    // Each refused byte gives its own -1 and moves the position by one, so the pair C3 A9 takes
    // two calls.
    EXPECT_EQ(trace(ascii, IGNORE_ERRORS, "a\xC3\xA9" "b"), "U+0061@1 -1@2 -1@3 U+0062@4");
    EXPECT_EQ(trace(ascii, TRANSLITERATE, "\xE9"), "U+FFFD@1");
}

TEST(Ascii, Encodes)
{
    const Ascii ascii;
    EXPECT_EQ(encode(ascii, THROW_ON_ERROR, u({'h', 'i', 0x7F})), "hi\x7F");
    EXPECT_EQ(encode_error(ascii, u({0x20AC})), "U+20AC (ASCII)");
    EXPECT_EQ(encode_error(ascii, u({0x80})), "U+0080 (ASCII)");
    EXPECT_EQ(encode_error(ascii, u({-1})), "U+FFFFFFFF (ASCII)");
    EXPECT_EQ(encode(ascii, IGNORE_ERRORS, u({'a', 0x20AC, 'b'})), "ab");
}

TEST(Ascii, TransliteratesLatin1Letters)
{
    const Ascii ascii;
    EXPECT_EQ(encode(ascii, TRANSLITERATE, u({0xC6, 's', 0xF8, 'p'})), "AEsop");
    EXPECT_EQ(encode(ascii, TRANSLITERATE, u({0x20AC})), "?");
    // 0xBF and 0x100 lie just outside the table's range of 0xC0 to 0xFF, and -5 checks that a
    // negative value never becomes an index.
    const struct {
        unichar c;
        const char *text;
    } cases[] = {
        {0xBF, "?"},  {0xC0, "A"},  {0xC5, "A"}, {0xC7, "C"}, {0xD0, "D"}, {0xD1, "N"},
        {0xD7, "x"},  {0xD8, "O"},  {0xDD, "Y"}, {0xDE, "T"}, {0xDF, "ss"}, {0xE6, "ae"},
        {0xF0, "d"},  {0xF7, "/"},  {0xFC, "u"}, {0xFD, "y"}, {0xFE, "t"},  {0xFF, "y"},
        {0x100, "?"}, {-5, "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode(ascii, TRANSLITERATE, u({c.c})), c.text) << c.c;
}

} // namespace
} // namespace Qor::StringCodec
