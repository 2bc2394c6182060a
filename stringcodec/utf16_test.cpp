/*
 * Checks UTF-16 through whole codecs and through single encoder and decoder objects that keep
 * state between calls. Tables pair input bytes with the expected trace, which spells out each
 * decode_char result and the iterator offset after it, so they also pin how many bytes an error
 * uses up. A round trip over the three byte orders ties both directions together.
 */
#include "stringcodec/utf16.h"

#include "stringcodec/testcodec.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace std::string_literals;
using namespace Test;

TEST(Utf16, NamesFollowTheByteOrder)
{
    EXPECT_STREQ(Utf16().get_name(), "UTF-16");
    EXPECT_STREQ(Utf16(DEFAULT, Utf16::BIG).get_name(), "UTF-16-BE");
    EXPECT_STREQ(Utf16(DEFAULT, Utf16::LITTLE).get_name(), "UTF-16-LE");
}

TEST(Utf16, EncodesWithByteOrderMark)
{
    const Utf16 automatic;
    const Utf16 big(DEFAULT, Utf16::BIG);
    const Utf16 little(DEFAULT, Utf16::LITTLE);
    // The s suffix keeps the zero byte, where a plain literal turned into a string would end.
    const std::string a_big = "\xFE\xFF\x00\x41"s;
    EXPECT_EQ(encode(automatic, THROW_ON_ERROR, u({'A'})), a_big);
    EXPECT_EQ(encode(big, THROW_ON_ERROR, u({'A'})), a_big);
    EXPECT_EQ(encode(little, THROW_ON_ERROR, u({'A'})), "\xFF\xFE\x41\x00"s);
    // U+FEFF after the first character is text, so its bytes look like a second mark.
    EXPECT_EQ(encode(big, THROW_ON_ERROR, u({0x1F600, 0xFEFF})),
              "\xFE\xFF\xD8\x3D\xDE\x00\xFE\xFF"s);
    // 0x10FFFD less 0x10000 is 0xFFFFD, which splits into 0x3FF and 0x3FD: the units DBFF and
    // DFFD.
    EXPECT_EQ(encode(little, THROW_ON_ERROR, u({0x10FFFD})), "\xFF\xFE\xFF\xDB\xFD\xDF");
    // The mark waits for a first character, so empty text stays empty.
    EXPECT_EQ(encode(big, THROW_ON_ERROR, u({})), "");

    // One mark per encoder, however the text is split.
    Utf16::Encoder encoder(THROW_ON_ERROR, Utf16::LITTLE);
    std::string out;
    encoder.encode_char('a', out);
    encoder.sync(out);
    // Neither sync nor reset makes the encoder write the mark again.
    encoder.reset();
    encoder.encode_char('b', out);
    EXPECT_EQ(out, "\xFF\xFE\x61\x00\x62\x00"s);
}

TEST(Utf16, EncodeRejections)
{
    const Utf16 little(DEFAULT, Utf16::LITTLE);
    // Both ends of the surrogates, the first trail surrogate, non-characters, and values past
    // either end of the range.
    for (unichar c : {0xD800, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF, 0x10FFFF, 0x110000, -1}) {
        // The message says UTF-16 whatever the byte order, so both codecs must report the same. An
        // ignored character does not bring out the mark either.
        EXPECT_EQ(encode_error(little, u({c})), encode_error(Utf16(), u({c})));
        EXPECT_EQ(encode(little, IGNORE_ERRORS, u({c})), "");
    }
    EXPECT_EQ(encode_error(little, u({0xDC00})), "U+DC00 (UTF-16)");
    // The replacement is the first character written here, so the mark has to come before it.
    EXPECT_EQ(encode(little, TRANSLITERATE, u({0xD800, 'A'})),
              "\xFF\xFE\xFD\xFF\x41\x00"s);
    EXPECT_EQ(encode(Utf16(), TRANSLITERATE, u({0xFFFF})), "\xFE\xFF\xFF\xFD");
}

TEST(Utf16, DecodesByteOrderMarks)
{
    const Utf16 automatic;
    const Utf16 big(DEFAULT, Utf16::BIG);
    const Utf16 little(DEFAULT, Utf16::LITTLE);
    // "U+0041@4" means that one call returned U+0041 and left the iterator at offset 4, past mark
    // and letter. A mark with nothing after it gives -1 at offset 2. Codecs with a chosen order
    // return the mark as a character.
    const struct {
        const Utf16 &codec;
        std::string in;
        const char *trace;
    } cases[] = {
        {automatic, "\xFF\xFE\x41\x00"s, "U+0041@4"},
        {automatic, "\xFE\xFF\x00\x41"s, "U+0041@4"},
        {automatic, "\x00\x41"s, "U+0041@2"},
        {automatic, "\x41\x00"s, "U+4100@2"},
        {automatic, "\xFF\xFE", "-1@2"},
        // Only the first unit can be a mark.
        {automatic, "\xFF\xFE\xFF\xFE\xFE\xFF"s, "U+FEFF@4 U+FFFE@6"},
        {automatic, "\x00\x41\xFE\xFF"s, "U+0041@2 U+FEFF@4"},
        {big, "\xFE\xFF\x00\x41"s, "U+FEFF@2 U+0041@4"},
        {big, "\xFF\xFE", "U+FFFE@2"},
        {little, "\xFF\xFE\x41\x00"s, "U+FEFF@2 U+0041@4"},
        {little, "\x3D\xD8\x00\xDE"s, "U+1F600@4"},
        {big, "\xD8\x3D\xDE\x00"s, "U+1F600@4"},
        {automatic, "\xFF\xFE\x3D\xD8\x00\xDE"s, "U+1F600@6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trace(c.codec, THROW_ON_ERROR, c.in), c.trace) << c.trace;
}

TEST(Utf16, DecodeErrors)
{
    const Utf16 big(DEFAULT, Utf16::BIG);
    const Utf16 automatic;
    // For each input, the bytes and reason reported in throwing mode, then the traces with errors
    // ignored and replaced. An incomplete unit is reported from where the call began, mark
    // included (FF FE 41), a stray trail surrogate by its own two bytes (00 DC).
    const struct {
        const Utf16 &codec;
        std::string in;
        const char *error;
        const char *ignore;
        const char *transliterate;
    } cases[] = {
        {big, "\xD8\x3D\x00\x41"s, "D8 3D (incomplete UTF-16 surrogate pair)",
         "-1@2 U+0041@4", "U+FFFD@2 U+0041@4"},
        {big, "\xD8\x3D", "D8 3D (incomplete UTF-16 surrogate pair)", "-1@2", "U+FFFD@2"},
        {big, "\xD8\x3D\xD8\x3D\xDC\x00"s, "D8 3D (incomplete UTF-16 surrogate pair)",
         "-1@2 U+1F400@6", "U+FFFD@2 U+1F400@6"},
        {big, "\xDC\x00"s, "DC 00 (stray UTF-16 trail surrogate)", "-1@2",
         "U+FFFD@2"},
        {big, "\x00\x41\x00"s, "00 (incomplete UTF-16 character)",
         "U+0041@2 -1@3", "U+0041@2 U+FFFD@3"},
        // A lone byte after a lead surrogate: the lead is tried again without it.
        {big, "\xD8\x3D\xDC", "D8 3D DC (incomplete UTF-16 character)", "-1@2 -1@3",
         "U+FFFD@2 U+FFFD@3"},
        {automatic, "\xFF\xFE\x41", "FF FE 41 (incomplete UTF-16 character)", "-1@3",
         "U+FFFD@3"},
        {automatic, "\xFF\xFE\x00\xDC"s, "00 DC (stray UTF-16 trail surrogate)", "-1@4",
         "U+FFFD@4"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode_error(c.codec, c.in), c.error);
        EXPECT_EQ(trace(c.codec, IGNORE_ERRORS, c.in), c.ignore) << c.error;
        EXPECT_EQ(trace(c.codec, TRANSLITERATE, c.in), c.transliterate) << c.error;
    }
}

TEST(Utf16, FirstUnitSettlesTheByteOrder)
{
    // The order found by the first string holds for the second, which has no mark. Read
    // big-endian, 42 00 would be U+4200 instead of B.
    Utf16::Decoder decoder(THROW_ON_ERROR, Utf16::AUTO);
    EXPECT_EQ(decoder.decode_string("\xFF\xFE\x41\x00"s), u({'A'}));
    EXPECT_EQ(decoder.decode_string("\x42\x00"s), u({'B'}));
    // A reset keeps the order that was found.
    decoder.reset();
    EXPECT_EQ(decoder.decode_string("\x42\x00"s), u({'B'}));
}

TEST(Utf16, RoundTrip)
{
    // The text has U+FEFF away from the start, the last valid code point below the pairs, the
    // first one that needs a pair, and the highest valid one.
    const ustring text = u({'a', 0xE9, 0x3042, 0xFEFF, 0xFFFD, 0x10000, 0x1F600, 0x10FFFD});
    for (auto endian : {Utf16::AUTO, Utf16::BIG, Utf16::LITTLE}) {
        const std::string bytes = encode(Utf16(DEFAULT, endian), THROW_ON_ERROR, text);
        // The default codec can read the three outputs because each starts with a mark.
        EXPECT_EQ(decode(Utf16(), THROW_ON_ERROR, bytes), text) << endian;
    }
}

} // namespace
} // namespace Qor::StringCodec
