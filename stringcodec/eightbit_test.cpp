// The single-byte codecs.
#include "stringcodec/iso646fi.h"
#include "stringcodec/iso88591.h"
#include "stringcodec/iso885915.h"
#include "stringcodec/jisx0201.h"
#include "stringcodec/testcodec.h"
#include "stringcodec/translate.h"
#include "stringcodec/windows1252.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::StringCodec {
namespace {

using namespace std::string_literals;
using namespace Test;

// Holds one codec of each kind for the tables below, which keep references to them. The codecs are
// const, as encoding and decoding state lives in the encoders and decoders made from them.
class EightBitCodecs : public ::testing::Test {
protected:
    const Iso88591 latin1{};
    const Iso885915 latin9{};
    const Iso646Fi finnish{};
    const Windows1252 windows{};
    const JisX0201 jis{};
};

// Each pair is a code point and its byte; values in no pair stand for themselves, such as 0xE9. A
// value that a pair has displaced gives -1: byte 0xA4 now means U+20AC, so code point 0xA4 has no
// byte left, and 0x20AC is no byte at all.
TEST(EightBit, Translate)
{
    const CharPair pairs[] = {{0x20AC, 0xA4}, {0x0152, 0xBC}};
    EXPECT_EQ(translate(pairs, 0x20AC, Direction::TO_BYTE), 0xA4);
    EXPECT_EQ(translate(pairs, 0xA4, Direction::TO_BYTE), -1);
    EXPECT_EQ(translate(pairs, 0xE9, Direction::TO_BYTE), 0xE9);
    EXPECT_EQ(translate(pairs, 0xBC, Direction::TO_CODE), 0x0152);
    EXPECT_EQ(translate(pairs, 0x20AC, Direction::TO_CODE), -1);
    EXPECT_EQ(translate(pairs, 0x41, Direction::TO_CODE), 0x41);
}

TEST_F(EightBitCodecs, Decoding)
{
    // The s suffix keeps the leading zero byte, at which a plain literal would end. Letters such
    // as A are written \x41 after an escape, because a hexadecimal escape takes in as many hex
    // digits as follow it.
    const struct {
        const Codec &codec;
        std::string in;
        ustring out;
    } cases[] = {
        {latin1, "\x00\x41\x80\xFF"s, u({0, 'A', 0x80, 0xFF})},
        {latin9, "\xA4\xA5\xA6\xA8\xB4\xB8\xBC\xBD\xBE\xFF",
         u({0x20AC, 0xA5, 0x160, 0x161, 0x17D, 0x17E, 0x152, 0x153, 0x178, 0xFF})},
        {finnish, "\x5B\x41\x5C\x5D\x5E\x60\x7B\x7C\x7D\x7E",
         u({0xC4, 'A', 0xD6, 0xC5, 0xDC, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC})},
        {windows, "\x80\x8A\x99\x9F\xA0\xE9\x7F",
         u({0x20AC, 0x160, 0x2122, 0x178, 0xA0, 0xE9, 0x7F})},
        {jis, "\x5C\x7E\x41\xA1\xB1\xDF", u({0xA5, 0x203E, 'A', 0xFF61, 0xFF71, 0xFF9F})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.codec, THROW_ON_ERROR, c.in), c.out) << c.codec.get_name();
}

TEST_F(EightBitCodecs, UndefinedBytes)
{
    const struct {
        const Codec &codec;
        std::string in;
        const char *error;
    } cases[] = {
        {finnish, "\xC4", "C4 (undefined ISO-646-FI character)"},
        {finnish, "\x80", "80 (undefined ISO-646-FI character)"},
        {windows, "\x81", "81 (undefined Windows-1252 character)"},
        {windows, "\x8D", "8D (undefined Windows-1252 character)"},
        {windows, "\x8F", "8F (undefined Windows-1252 character)"},
        {windows, "\x90", "90 (undefined Windows-1252 character)"},
        {windows, "\x9D", "9D (undefined Windows-1252 character)"},
        {jis, "\x80", "80 (undefined JIS X 0201 character)"},
        {jis, "\xA0", "A0 (undefined JIS X 0201 character)"},
        {jis, "\xE0", "E0 (undefined JIS X 0201 character)"},
        {jis, "\xFF", "FF (undefined JIS X 0201 character)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode_error(c.codec, c.in), c.error);
        // The trace shows what each call returned and the position after it. The undefined byte
        // gives -1 but is still passed over, from 1 to 2, so decoding goes on with the b.
        EXPECT_EQ(trace(c.codec, IGNORE_ERRORS, "a" + c.in + "b"), "U+0061@1 -1@2 U+0062@3")
            << c.error;
        // One undefined byte becomes one replacement character.
        EXPECT_EQ(trace(c.codec, TRANSLITERATE, c.in), "U+FFFD@1") << c.error;
    }
}

TEST_F(EightBitCodecs, Encoding)
{
    // The mirror image of the decoding table, again with an s suffix for the zero byte.
    const struct {
        const Codec &codec;
        ustring in;
        std::string out;
    } cases[] = {
        {latin1, u({0, 'A', 0x80, 0xFF}), "\0A\x80\xFF"s},
        {latin9, u({0x20AC, 0xA5, 0x160, 0x178, 0xE9}), "\xA4\xA5\xA6\xBE\xE9"},
        {finnish, u({0xE9, 0xC4, 'A', 0xFC}), "\x60\x5B\x41\x7E"},
        {windows, u({0x20AC, 0x2122, 0xE9, 0x7F, 0xA0, 0x178}), "\x80\x99\xE9\x7F\xA0\x9F"},
        {jis, u({0xA5, 0x203E, 'A', 0xFF61, 0xFF9F}), "\x5C\x7E\x41\xA1\xDF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode(c.codec, THROW_ON_ERROR, c.in), c.out) << c.codec.get_name();
}

TEST_F(EightBitCodecs, EncodeRejections)
{
    // Many of these are code points whose own byte value is taken: in JIS X 0201, byte 0x5C is the
    // yen sign, so the backslash has no place. The others lie just outside a range, such as U+FF60
    // and U+FFA0 around the half-width katakana. The value -1 must be refused too, not cut down to
    // byte 0xFF.
    const struct {
        const Codec &codec;
        unichar c;
        const char *error;
    } cases[] = {
        {latin1, 0x100, "U+0100 (ISO-8859-1)"},
        {latin1, -1, "U+FFFFFFFF (ISO-8859-1)"},
        {latin9, 0xA4, "U+00A4 (ISO-8859-15)"},
        {latin9, 0xA6, "U+00A6 (ISO-8859-15)"},
        {latin9, 0xBE, "U+00BE (ISO-8859-15)"},
        {latin9, 0x100, "U+0100 (ISO-8859-15)"},
        {latin9, -1, "U+FFFFFFFF (ISO-8859-15)"},
        {finnish, '[', "U+005B (ISO-646-FI)"},
        {finnish, '~', "U+007E (ISO-646-FI)"},
        {finnish, 0xE0, "U+00E0 (ISO-646-FI)"},
        {finnish, -1, "U+FFFFFFFF (ISO-646-FI)"},
        {windows, 0x81, "U+0081 (Windows-1252)"},
        {windows, 0x9F, "U+009F (Windows-1252)"},
        {windows, 0x100, "U+0100 (Windows-1252)"},
        {windows, -1, "U+FFFFFFFF (Windows-1252)"},
        {jis, 0x5C, "U+005C (JIS X 0201)"},
        {jis, 0x7E, "U+007E (JIS X 0201)"},
        {jis, 0x80, "U+0080 (JIS X 0201)"},
        {jis, 0xFF60, "U+FF60 (JIS X 0201)"},
        {jis, 0xFFA0, "U+FFA0 (JIS X 0201)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encode_error(c.codec, u({c.c})), c.error);
        // The neighbours A and B show that a refused character costs nothing but itself: it is
        // dropped here and replaced by one question mark below.
        EXPECT_EQ(encode(c.codec, IGNORE_ERRORS, u({'A', c.c, 'B'})), "AB") << c.error;
        EXPECT_EQ(encode(c.codec, TRANSLITERATE, u({'A', c.c, 'B'})), "A?B") << c.error;
    }
}

// Every byte a single-byte codec decodes encodes back to itself.
TEST_F(EightBitCodecs, DecodedBytesRoundTrip)
{
    const Codec *const codecs[] = {&latin1, &latin9, &finnish, &windows, &jis};
    for (const Codec *codec : codecs) {
        // The counter is an int because an unsigned char would never reach 256 and the loop would
        // not end.
        for (int byte = 0; byte < 256; ++byte) {
            const std::string in(1, static_cast<char>(byte));
            const ustring decoded = decode(*codec, IGNORE_ERRORS, in);
            // An undefined byte decodes to nothing when errors are ignored, so it is skipped. For
            // the others, encoding throws on errors, so a character the encoder refuses fails the
            // test: in ISO-8859-15, 0xA4 becomes U+20AC and must come back as 0xA4.
            if (!decoded.empty()) {
                EXPECT_EQ(encode(*codec, THROW_ON_ERROR, decoded), in)
                    << codec->get_name() << " " << byte;
            }
        }
    }
}

} // namespace
} // namespace Qor::StringCodec
