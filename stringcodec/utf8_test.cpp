/*
 * Checks UTF-8 at the edges of each sequence length and for each kind of refusal. Tables give the
 * bytes or code points with the expected result, and the helpers run them through a codec in a
 * given error mode. Decoding is also followed call by call, since the offset after an error
 * decides where reading goes on. Two tests use an encoder and a decoder directly, to see what is
 * left in the output when they throw.
 */
#include "stringcodec/utf8.h"

#include "stringcodec/invalid_sequence.h"
#include "stringcodec/testcodec.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace Test;

TEST(Utf8, DecodesEveryLength)
{
    const Utf8 utf8;
    EXPECT_EQ(decode(utf8, THROW_ON_ERROR, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              u({'A', 0xE9, 0x20AC, 0x1F600}));
    // The length is given because a zero byte would otherwise end the string.
    EXPECT_EQ(decode(utf8, THROW_ON_ERROR, std::string("\0\x7F", 2)), u({0, 0x7F}));
    // The highest code point accepted, as U+10FFFE and U+10FFFF are non-characters.
    EXPECT_EQ(decode(utf8, THROW_ON_ERROR, "\xF4\x8F\xBF\xBD"), u({0x10FFFD}));
    EXPECT_EQ(decode(utf8, THROW_ON_ERROR, "\xEF\xBF\xBD"), u({0xFFFD}));
    EXPECT_EQ(decode(utf8, THROW_ON_ERROR, ""), u({}));
}

TEST(Utf8, DecodeErrors)
{
    const Utf8 utf8;
    // In the first case C3 needs a continuation byte but meets a parenthesis: the error covers C3
    // alone, and the parenthesis is read at offset 2 as a character. F8 88 80 80 80 holds
    // 0x200000, just enough to need five bytes, so it is undefined; F8 87 BF BF BF holds one less
    // and is denormalized.
    const struct {
        std::string in;
        const char *error;  // thrown
        const char *ignore; // decode_char results with the iterator offsets after them
    } cases[] = {
        {"A\xC3(B", "C3 (incomplete UTF-8 character)", "U+0041@1 -1@2 U+0028@3 U+0042@4"},
        {"\x80", "80 (stray UTF-8 head byte)", "-1@1"},
        {"\xBF" "A", "BF (stray UTF-8 head byte)", "-1@1 U+0041@2"},
        {"\xE2\x82", "E2 82 (incomplete UTF-8 character)", "-1@2"},
        {"\xE2\x82\xE2\x82\xAC", "E2 82 (incomplete UTF-8 character)", "-1@2 U+20AC@5"},
        {"\xC0\x80", "C0 80 (denormalized UTF-8 sequence)", "-1@2"},
        {"\xC1\xBF", "C1 BF (denormalized UTF-8 sequence)", "-1@2"},
        {"\xE0\x9F\xBF", "E0 9F BF (denormalized UTF-8 sequence)", "-1@3"},
        {"\xF0\x8F\xBF\xBF", "F0 8F BF BF (denormalized UTF-8 sequence)", "-1@4"},
        {"\xED\xA0\x80", "ED A0 80 (undefined UTF-8 character)", "-1@3"},
        {"\xED\xBF\xBF", "ED BF BF (undefined UTF-8 character)", "-1@3"},
        {"\xEF\xBF\xBE", "EF BF BE (undefined UTF-8 character)", "-1@3"},
        {"\xF0\x9F\xBF\xBF", "F0 9F BF BF (undefined UTF-8 character)", "-1@4"},
        {"\xF4\x8F\xBF\xBF", "F4 8F BF BF (undefined UTF-8 character)", "-1@4"},
        {"\xF4\x90\x80\x80", "F4 90 80 80 (undefined UTF-8 character)", "-1@4"},
        // Five to eight bytes hold nothing: too long for their value or beyond U+10FFFF.
        {"\xF8\x88\x80\x80\x80", "F8 88 80 80 80 (undefined UTF-8 character)", "-1@5"},
        {"\xF8\x87\xBF\xBF\xBF", "F8 87 BF BF BF (denormalized UTF-8 sequence)", "-1@5"},
        {"\xFC\x84\x80\x80\x80\x80", "FC 84 80 80 80 80 (undefined UTF-8 character)", "-1@6"},
        {"\xFE\x82\x80\x80\x80\x80\x80", "FE 82 80 80 80 80 80 (undefined UTF-8 character)",
         "-1@7"},
        {"\xFE\x81\x80\x80\x80\x80\x80", "FE 81 80 80 80 80 80 (denormalized UTF-8 sequence)",
         "-1@7"},
        {"\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF",
         "FF BF BF BF BF BF BF BF (denormalized UTF-8 sequence)", "-1@8"},
        {"\xFF\x80", "FF 80 (incomplete UTF-8 character)", "-1@2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode_error(utf8, c.in), c.error);
        EXPECT_EQ(trace(utf8, IGNORE_ERRORS, c.in), c.ignore) << c.error;
    }
}

// A whole valid sequence is read and passed, up to the next byte; anything the decoder refuses
// is left where it is.
TEST(Utf8, DecodeValidReadsOneValidSequence)
{
    // A code of -1 marks bytes that must be refused.
    const struct {
        std::string bytes;
        unichar code;
    } cases[] = {
        {"A", 'A'},
        {std::string("\0", 1), 0},
        {"\xC3\xA9", 0xE9},
        {"\xE2\x82\xAC", 0x20AC},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xF4\x8F\xBF\xBD", 0x10FFFD},
        {"\x80", -1},
        {"\xC3", -1},
        {"\xE2\x82", -1},
        {"\xC0\x80", -1},
        {"\xE0\x9F\xBF", -1},
        {"\xED\xA0\x80", -1},
        {"\xEF\xBF\xBE", -1},
        {"\xF4\x90\x80\x80", -1},
        {"\xF8\x88\x80\x80\x80", -1},
    };
    for (const auto &c : cases) {
        // Each case runs at the end of the text and with a letter after it. A cut sequence thus
        // meets both the end and a byte that does not continue it.
        for (const std::string after : {"", "B"}) {
            const std::string text = c.bytes + after;
            const char *pos = text.data();
            EXPECT_EQ(Utf8::decode_valid(pos, text.data() + text.size()), c.code) << text;
            // A refusal must leave pos alone, because the caller handles those bytes itself.
            EXPECT_EQ(pos - text.data(), c.code == -1 ? 0 : std::ptrdiff_t(c.bytes.size())) << text;
        }
    }
    // The range given is empty although a letter lies at pos, so only the end pointer can keep it
    // from being read.
    const char text[] = "A";
    const char *pos = text;
    EXPECT_EQ(Utf8::decode_valid(pos, text), -1);
    EXPECT_EQ(pos, text);
}

TEST(Utf8, TransliteratedDecodeErrorsGiveReplacementCharacters)
{
    // One replacement stands for each refused sequence, not for each byte: ED A0 80 gives a single
    // U+FFFD.
    EXPECT_EQ(decode(Utf8(), TRANSLITERATE, "A\xC3(B\xED\xA0\x80"),
              u({'A', 0xFFFD, '(', 'B', 0xFFFD}));
    // With DEFAULT passed to the call, the mode given to the codec applies.
    EXPECT_EQ(decode(Utf8(TRANSLITERATE), DEFAULT, "\x80"), u({0xFFFD}));
}

TEST(Utf8, ThrowModeKeepsWhatWasDecodedBefore)
{
    Utf8::Decoder decoder;
    ustring out;
    // The literal is split because c is a hex digit and would become part of the escape. A decoder
    // built without a mode throws.
    EXPECT_THROW(decoder.decode("ab\x80" "c", out), invalid_sequence);
    EXPECT_EQ(out, u({'a', 'b'}));
}

TEST(Utf8, EncodesShortestForm)
{
    const Utf8 utf8;
    // The values sit on both sides of each change in length, such as U+007F and U+0080, and on
    // both sides of the surrogates.
    const struct {
        unichar c;
        std::string bytes;
    } cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFD, "\xF4\x8F\xBF\xBD"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encode(utf8, THROW_ON_ERROR, u({c.c})), c.bytes) << c.c;
        EXPECT_EQ(decode(utf8, THROW_ON_ERROR, c.bytes), u({c.c}));
    }
}

TEST(Utf8, EncodeRejections)
{
    const Utf8 utf8;
    // U+1FFFE shows that non-characters are refused above U+FFFF too. The message prints -1 as an
    // unsigned value.
    const struct {
        unichar c;
        const char *error;
    } cases[] = {
        {0xD800, "U+D800 (UTF-8)"},
        {0xDFFF, "U+DFFF (UTF-8)"},
        {0xFFFE, "U+FFFE (UTF-8)"},
        {0xFFFF, "U+FFFF (UTF-8)"},
        {0x1FFFE, "U+1FFFE (UTF-8)"},
        {0x10FFFF, "U+10FFFF (UTF-8)"},
        {0x110000, "U+110000 (UTF-8)"},
        {-1, "U+FFFFFFFF (UTF-8)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encode_error(utf8, u({c.c})), c.error);
        // The letters around the refused character show that encoding goes on after it.
        EXPECT_EQ(encode(utf8, IGNORE_ERRORS, u({'a', c.c, 'b'})), "ab");
        EXPECT_EQ(encode(utf8, TRANSLITERATE, u({'a', c.c, 'b'})), "a\xEF\xBF\xBD" "b");
    }
}

TEST(Utf8, ThrowModeKeepsWhatWasEncodedBefore)
{
    Utf8::Encoder encoder;
    std::string out;
    // The two characters before the surrogate stay in the output, and the letter after it is not
    // reached.
    EXPECT_THROW(encoder.encode(u({'a', 0xE9, 0xD800, 'b'}), out), invalid_character);
    EXPECT_EQ(out, "a\xC3\xA9");
}

TEST(Utf8, DetectsValidText)
{
    const Utf8 utf8;
    // Empty text has nothing to refuse, so it counts as UTF-8.
    EXPECT_TRUE(utf8.detect(""));
    EXPECT_TRUE(utf8.detect("h\xC3\xA9llo \xF0\x9F\x98\x80"));
    // E9 would start three bytes, but a space follows. The next text breaks off inside its last
    // sequence, so a good beginning is not enough.
    EXPECT_FALSE(utf8.detect("\xE9 "));
    EXPECT_FALSE(utf8.detect("ok\xE2\x82"));
}

} // namespace
} // namespace Qor::StringCodec
