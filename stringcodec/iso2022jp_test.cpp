/*
 * Checks how the ISO-2022-JP encoder and decoder switch character sets, and what they do with
 * characters and bytes that fit none. Most tests go through the codec with whole strings, so each
 * case starts in ASCII. The two mode control tests keep one encoder or decoder over several calls
 * instead, because they check the mode carried from one call to the next; the order of their
 * statements matters.
 */
#include "stringcodec/iso2022jp.h"

#include "stringcodec/testcodec.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace Test;

// U+3042 stands at row 4, cell 2, and 0x20 is added to each, giving the bytes 24 22. An escape
// sequence appears only where the mode changes, so a second kana follows directly. Text that ends
// outside ASCII is closed with ESC ( B, while "ab" and empty text gain nothing.
TEST(Iso2022Jp, EncoderSwitchesModes)
{
    const Iso2022Jp codec;
    const struct {
        ustring in;
        std::string out;
    } cases[] = {
        {u({'a', 0x3042, 'b'}), "a\x1B$B\x24\x22\x1B(Bb"},
        {u({0x3042}), "\x1B$B\x24\x22\x1B(B"},
        {u({0x3042, 0x3044}), "\x1B$B\x24\x22\x24\x24\x1B(B"},
        // Roman equals ASCII but for the backslash and the tilde.
        {u({0xA5, 'x'}), "\x1B(J\x5Cx\x1B(B"},
        {u({0xA5, '\\'}), "\x1B(J\x5C\x1B(B\\"},
        {u({0x203E, '~', 0x203E}), "\x1B(J~\x1B(B~\x1B(J~\x1B(B"},
        {u({0x3042, 0xA5}), "\x1B$B\x24\x22\x1B(J\\\x1B(B"},
        {u({'a', 'b'}), "ab"},
        {u({}), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode(codec, THROW_ON_ERROR, c.in), c.out) << c.out;
}

TEST(Iso2022Jp, EncoderErrors)
{
    const Iso2022Jp codec;
    EXPECT_EQ(encode_error(codec, u({0xE9})), "U+00E9 (ISO-2022-JP)");
    EXPECT_EQ(encode_error(codec, u({0xFF71})), "U+FF71 (ISO-2022-JP)");
    // The ignored character leaves the mode alone, so the second kana needs no new escape
    // sequence. The question mark in the next check is ASCII, which forces a switch out and back.
    EXPECT_EQ(encode(codec, IGNORE_ERRORS, u({0x3042, 0xE9, 0x3042})),
              "\x1B$B\x24\x22\x24\x22\x1B(B");
    EXPECT_EQ(encode(codec, TRANSLITERATE, u({0x3042, 0xE9, 0x3042})),
              "\x1B$B\x24\x22\x1B(B?\x1B$B\x24\x22\x1B(B");
    EXPECT_EQ(encode(codec, TRANSLITERATE, u({0xE9})), "?");
}

// Written raw, an ESC and the bytes after it would read back as a mode switch, and every
// character after them as another. Refused, it reads back as the error mode gives it, in
// each mode.
TEST(Iso2022Jp, EscapeIsACharacterItCannotCarry)
{
    const Iso2022Jp codec;
    // What follows the ESC would complete a known sequence, start an unknown one, or is empty.
    const ustring afters[] = {u({'$', 'B', '0', '!'}), u({'(', 'J', '\\', '~'}), u({'(', 'B'}),
                              u({'$', '@', 'a'}), u({'(', 'I', '1'}), u({})};
    // These three leave the encoder in ASCII, Roman and JIS X 0208 in turn before it meets the
    // ESC.
    for (const ustring &before : {u({'a'}), u({0xA5}), u({0x3042})}) {
        for (const ustring &after : afters) {
            const ustring text = before + u({0x1B}) + after;
            SCOPED_TRACE(testing::PrintToString(text));
            EXPECT_EQ(encode_error(codec, text), "U+001B (ISO-2022-JP)");
            EXPECT_EQ(decode(codec, THROW_ON_ERROR, encode(codec, TRANSLITERATE, text)),
                      before + u({'?'}) + after);
            EXPECT_EQ(decode(codec, THROW_ON_ERROR, encode(codec, IGNORE_ERRORS, text)),
                      before + after);
        }
    }
}

TEST(Iso2022Jp, EncoderModeControl)
{
    Iso2022Jp::Encoder encoder;
    std::string out;
    encoder.encode_char(0x3042, out);
    EXPECT_EQ(encoder.mode(), Iso2022Jp::JISX0208);
    encoder.reset();
    EXPECT_EQ(encoder.mode(), Iso2022Jp::ASCII);
    // After reset the encoder takes itself to be in ASCII, so sync has nothing to write, although
    // the bytes in out still end in JIS X 0208.
    encoder.sync(out);
    EXPECT_EQ(out, "\x1B$B\x24\x22");

    // Unlike sync, switch_mode writes the sequence even for the current mode.
    encoder.switch_mode(Iso2022Jp::ASCII, out);
    EXPECT_EQ(out, "\x1B$B\x24\x22\x1B(B");
    // The highest mode is 2. The value is checked before anything is written, so the mode stays as
    // it was.
    EXPECT_THROW(encoder.switch_mode(static_cast<Iso2022Jp::Mode>(3), out), std::invalid_argument);
    EXPECT_EQ(encoder.mode(), Iso2022Jp::ASCII);
}

// The number after @ is the position after the call. In the first case three escape bytes and two
// character bytes give 5, then three more and the a give 9. A sequence at the end of the data
// gives -1 with the position at the end, and an unknown one gives the ESC alone, its other bytes
// being read as plain characters.
TEST(Iso2022Jp, DecoderEscapes)
{
    const Iso2022Jp codec;
    const struct {
        std::string in;
        const char *trace;
    } cases[] = {
        {"\x1B$B\x24\x22\x1B(Ba", "U+3042@5 U+0061@9"},
        {"\x1B$@\x24\x22", "U+3042@5"},
        {"\x1B(J\x5C~a", "U+00A5@4 U+203E@5 U+0061@6"},
        {"\x1B(I1", "U+001B@1 U+0028@2 U+0049@3 U+0031@4"},
        {"\x1B$(D", "U+001B@1 U+0024@2 U+0028@3 U+0044@4"},
        {"\x1B", "U+001B@1"},
        {"\x1B(", "U+001B@1 U+0028@2"},
        {"a\x1B(B", "U+0061@1 -1@4"},
        {"\x1B(B\x1B$B\x1B(J\x1B(B", "-1@12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trace(codec, THROW_ON_ERROR, c.in), c.trace) << c.trace;
    EXPECT_EQ(decode(codec, THROW_ON_ERROR, "\x1B$B\x24\x22\x1B(B"), u({0x3042}));
}

TEST(Iso2022Jp, DecoderErrorsComeFromTheModes)
{
    const Iso2022Jp codec;
    EXPECT_EQ(decode_error(codec, "a\x80"), "80 (undefined ASCII character)");
    EXPECT_EQ(decode_error(codec, "\x1B(J\xE0"), "E0 (undefined JIS X 0201 character)");
    EXPECT_EQ(decode_error(codec, "\x1B$B\x24"), "24 (incomplete JIS X 0208 character)");
    EXPECT_EQ(decode_error(codec, "\x1B$B\x22\x2F"), "22 2F (undefined JIS X 0208 character)");
    EXPECT_EQ(decode(codec, IGNORE_ERRORS, "a\x80" "b"), u({'a', 'b'}));
    // The two bytes of the undefined character become one replacement, and the escape sequence
    // after them is still recognised.
    EXPECT_EQ(decode(codec, TRANSLITERATE, "\x1B$B\x22\x2F\x1B(Bb"), u({0xFFFD, 'b'}));
}

TEST(Iso2022Jp, DecoderModeControl)
{
    Iso2022Jp::Decoder decoder;
    // An escape sequence alone yields no text, but its mode lasts into the next call, as when data
    // arrives in chunks.
    EXPECT_EQ(decoder.decode_string("\x1B$B"), u({}));
    EXPECT_EQ(decoder.mode(), Iso2022Jp::JISX0208);
    EXPECT_EQ(decoder.decode_string("\x24\x22"), u({0x3042}));
    decoder.reset();
    EXPECT_EQ(decoder.mode(), Iso2022Jp::ASCII);
    // The same two bytes as before, now read in ASCII as a dollar sign and a quotation mark.
    EXPECT_EQ(decoder.decode_string("\x24\x22"), u({0x24, 0x22}));
    decoder.switch_mode(Iso2022Jp::JISX0201_ROMAN);
    EXPECT_EQ(decoder.decode_string("\\"), u({0xA5}));

    decoder.switch_mode(static_cast<Iso2022Jp::Mode>(7));
    EXPECT_THROW(decoder.decode_string("a"), std::logic_error);
    // Escape sequences are handled before a sub-decoder is looked up, so ESC ( B brings the
    // decoder back from a value that is no mode.
    EXPECT_EQ(decoder.decode_string("\x1B(Ba"), u({'a'}));
}

TEST(Iso2022Jp, RoundTripAndDetect)
{
    const Iso2022Jp codec;
    // Mixes all three sets, with yen sign and backslash, and overline and tilde, which share their
    // bytes and are told apart only by the mode.
    const ustring text = u({'A', 0x65E5, 0x672C, 0xA5, '1', 0x3002, '\\', 0x203E, 0x5C, '~'});
    const std::string bytes = encode(codec, THROW_ON_ERROR, text);
    EXPECT_EQ(decode(codec, THROW_ON_ERROR, bytes), text);
    EXPECT_TRUE(codec.detect(bytes));
    EXPECT_TRUE(codec.detect("plain"));
    EXPECT_TRUE(codec.detect(""));
    // UTF-8 bytes fail at once, as 0xE3 is not ASCII. The next check fails inside JIS X 0208, at a
    // position that holds no character.
    EXPECT_FALSE(codec.detect("\xE3\x81\x82"));
    EXPECT_FALSE(codec.detect("\x1B$B\x22\x2F"));
}

} // namespace
} // namespace Qor::StringCodec
