/*
 * Checks the codec through the test helpers: exact bytes and error messages when encoding, and for
 * decoding also where the iterator stands after each character.
 */
#include "stringcodec/jisx0208.h"

#include "stringcodec/testcodec.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace Test;

TEST(JisX0208, Encodes)
{
    const JisX0208 jis;
    // U+005C sits in row 1, cell 32, so it is written 0x21 0x40.
    EXPECT_EQ(encode(jis, THROW_ON_ERROR, u({0x3042, 0xA2, 0x5C, 0x3000})),
              "\x24\x22\x21\x71\x21\x40\x21\x21");
    EXPECT_EQ(encode_error(jis, u({'A'})), "U+0041 (JIS X 0208)");
    EXPECT_EQ(encode_error(jis, u({0x1F600})), "U+1F600 (JIS X 0208)");
    EXPECT_EQ(encode(jis, TRANSLITERATE, u({'A'})), "\x21\x29");
    // The refused 'A' leaves no bytes between its neighbours.
    EXPECT_EQ(encode(jis, IGNORE_ERRORS, u({0x3042, 'A', 0x3042})), "\x24\x22\x24\x22");
}

TEST(JisX0208, Decodes)
{
    const JisX0208 jis;
    EXPECT_EQ(decode(jis, THROW_ON_ERROR, "\x24\x22\x21\x40\x30\x21"), u({0x3042, 0x5C, 0x4E9C}));

    // Each input is decoded twice: error is the message in the throw mode, ignore the trace in the
    // ignoring mode. 0A 24 22 gives "-1@2 -1@3" because 0A takes 24 as its second byte, leaving 22
    // incomplete.
    const struct {
        std::string in;
        const char *error;
        const char *ignore;
    } cases[] = {
        {"\x21", "21 (incomplete JIS X 0208 character)", "-1@1"},
        {"\x24\x22\x21", "21 (incomplete JIS X 0208 character)", "U+3042@2 -1@3"},
        {"\x7F\x21", "7F 21 (invalid JIS X 0208 ku-ten)", "-1@2"},
        {"\x20\x21", "20 21 (invalid JIS X 0208 ku-ten)", "-1@2"},
        {"\x21\x7F", "21 7F (invalid JIS X 0208 ku-ten)", "-1@2"},
        {"\xA4\xA2", "A4 A2 (invalid JIS X 0208 ku-ten)", "-1@2"},
        {"\x0A\x24\x22", "0A 24 (invalid JIS X 0208 ku-ten)", "-1@2 -1@3"},
        {"\x22\x2F", "22 2F (undefined JIS X 0208 character)", "-1@2"},
        {"\x7E\x7E", "7E 7E (undefined JIS X 0208 character)", "-1@2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode_error(jis, c.in), c.error);
        EXPECT_EQ(trace(jis, IGNORE_ERRORS, c.in), c.ignore) << c.error;
    }
    // A bad pair and a lone last byte each become one U+FFFD.
    EXPECT_EQ(decode(jis, TRANSLITERATE, "\x22\x2F\x24\x22\x21"), u({0xFFFD, 0x3042, 0xFFFD}));
}

} // namespace
} // namespace Qor::StringCodec
