#include "stringcodec/codec.h"
#include "stringcodec/create_codec.h"
#include "stringcodec/testcodec.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every allocation of a call made to fail in turn: the encoder or decoder must then give what
// an untouched one gives, and the output the caller keeps must hold whole characters that the
// next call completes.

namespace Qor::StringCodec {
namespace {

using namespace Test;
using Testing::AllocationHooks;
using namespace std::string_literals;

struct EncoderCase {
    const char *codec;
    ErrorMode mode;
    ustring text;
};

const EncoderCase encoder_cases[] = {
    {"ascii", THROW_ON_ERROR, u({'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'})},
    {"ascii", TRANSLITERATE, u({'A', 0xC6, 0xDF, 0x20AC, 'b', 0xE6})},
    {"iso88591", THROW_ON_ERROR, u({'c', 0xE9, 0xFF, 'd'})},
    {"iso885915", TRANSLITERATE, u({0x20AC, 'e', 0xA4, 0x153})},
    {"iso646fi", TRANSLITERATE, u({0xC4, 'a', '[', 0xF6})},
    {"windows1252", THROW_ON_ERROR, u({0x20AC, 'x', 0x2122, 0xE9})},
    {"jisx0201", TRANSLITERATE, u({0xA5, 'a', 0xFF71, '\\', 0x203E})},
    {"jisx0208", TRANSLITERATE, u({0x3042, 0x65E5, 'A', 0x672C})},
    {"iso2022jp", THROW_ON_ERROR,
     u({'a', 0x65E5, 0x672C, 0xA5, 'x', '\\', 0x3042, '~', 0x203E, 0x3044, 'b'})},
    {"iso2022jp", TRANSLITERATE, u({0x65E5, 0xE9, 0x3042, 0xA5, 0x20AC, 0x203E})},
    // ESC, which the codec refuses, before the bytes of each mode switch.
    {"iso2022jp", TRANSLITERATE,
     u({0x1B, '$', 'B', 0x65E5, 0x1B, '(', 'J', 0xA5, 0x1B, '(', 'B', 0x3042, 0x1B})},
    {"iso2022jp", IGNORE_ERRORS, u({'a', 0x1B, '$', '@', 0xA5, 0x1B, '(', 'B', 0x672C, 0x1B})},
    {"utf8", THROW_ON_ERROR, u({'a', 0xE9, 0x20AC, 0x1F600, 'b', 0x65E5})},
    {"utf8", TRANSLITERATE, u({'a', 0xD800, 'b', 0x110000})},
    {"utf16", THROW_ON_ERROR, u({'a', 0x1F600, 0xE9, 0x65E5})},
    {"utf16le", THROW_ON_ERROR, u({0x1F600, 'a', 0x10FFFD})},
    {"utf16be", TRANSLITERATE, u({0xDC00, 'A', 0xFFFF, 0x1F600})},
};

// An encoder of the case, fresh or after it has encoded the text once without sync, which
// leaves a stateful one in a mode other than its first.
std::unique_ptr<Codec::Encoder> make_encoder(const EncoderCase &c, bool primed)
{
    auto encoder = create_codec(c.codec)->create_encoder(c.mode);
    if (primed) {
        std::string ignored;
        encoder->encode(c.text, ignored);
    }
    return encoder;
}

// A run of ASCII before the text moves each character's bytes across the points where the
// output grows.
ustring led_text(const EncoderCase &c, std::size_t lead)
{
    return ustring(lead, 'q') + c.text + c.text;
}

TEST(CodecErrorPaths, EncodeStringLeavesTheEncoderAsItWas)
{
    for (const EncoderCase &c : encoder_cases) {
        for (const bool primed : {false, true}) {
            for (std::size_t lead = 0; lead < 16; ++lead) {
                SCOPED_TRACE(testing::Message() << c.codec << " mode " << c.mode << " primed "
                                                << primed << " lead " << lead);
                const ustring text = led_text(c, lead);
                const std::string expected = make_encoder(c, primed)->encode_string(text);
                // An output that fits in the string itself leaves no allocation to fail.
                if (expected.size() <= std::string().capacity())
                    continue;
                const std::size_t walked = AllocationHooks::fail_each_in_turn(
                    [&] { return make_encoder(c, primed); },
                    [&](auto &encoder) { encoder->encode_string(text); },
                    [&](auto &encoder, std::size_t) {
                        EXPECT_EQ(encoder->encode_string(text), expected);
                    });
                EXPECT_GT(walked, 0u);
            }
        }
    }
}

// The output that encode leaves after a failure holds the first characters of the text
// whole, and encoding the others completes it. A fresh encoder fails at its first character
// too, where UTF-16 writes its mark.
TEST(CodecErrorPaths, EncodeKeepsWholeCharactersThatTheNextCallCompletes)
{
    struct Encoding {
        std::unique_ptr<Codec::Encoder> encoder;
        std::string out;
    };
    for (const EncoderCase &c : encoder_cases) {
        for (const bool primed : {false, true}) {
            const ustring text = c.text + c.text;
            // What encode appends for each number of leading characters.
            std::vector<std::string> prefixes;
            for (std::size_t n = 0; n <= text.size(); ++n) {
                std::string out;
                make_encoder(c, primed)->encode(text.substr(0, n), out);
                prefixes.push_back(out);
            }
            for (std::size_t held = 0; held < 32; ++held) {
                SCOPED_TRACE(testing::Message() << c.codec << " mode " << c.mode << " primed "
                                                << primed << " held " << held);
                const std::string before(held, '.');
                // Held text with room for the whole output leaves no allocation to fail.
                if (held + prefixes.back().size() <= std::string(before).capacity())
                    continue;
                const std::size_t walked = AllocationHooks::fail_each_in_turn(
                    [&] {
                        return Encoding{make_encoder(c, primed), before};
                    },
                    [&](Encoding &e) { e.encoder->encode(text, e.out); },
                    [&](Encoding &e, std::size_t) {
                        ASSERT_EQ(e.out.compare(0, held, before), 0);
                        std::size_t done = 0;
                        while (done <= text.size() && before + prefixes[done] != e.out)
                            ++done;
                        ASSERT_LE(done, text.size()) << "not whole characters";
                        e.encoder->encode(text.substr(done), e.out);
                        EXPECT_EQ(e.out, before + prefixes.back());
                    });
                EXPECT_GT(walked, 0u);
            }
        }
    }
}

// The same holds for the errors of the text, which drop the string as well.
TEST(CodecErrorPaths, StringCallsThatMeetAnErrorLeaveTheStateAsItWas)
{
    const struct {
        const char *codec;
        ustring failing;
        ustring next;
    } encodings[] = {
        {"iso2022jp", u({0x65E5, 0xE9}), u({0x65E5})},
        {"utf16le", u({'a', 0xD800}), u({'a'})},
    };
    for (const auto &c : encodings) {
        const auto codec = create_codec(c.codec);
        const auto encoder = codec->create_encoder();
        EXPECT_THROW(encoder->encode_string(c.failing), invalid_character);
        EXPECT_EQ(encoder->encode_string(c.next), codec->create_encoder()->encode_string(c.next))
            << c.codec;
    }
    const struct {
        const char *codec;
        std::string failing;
        std::string next;
    } decodings[] = {
        {"iso2022jp", "\x1B$B\x22\x2F", "ab"},
        {"utf16", "\xFF\xFE\x41\x00\x00\xDC"s, "\xFF\xFE\x41\x00"s},
    };
    for (const auto &c : decodings) {
        const auto codec = create_codec(c.codec);
        const auto decoder = codec->create_decoder();
        EXPECT_THROW(decoder->decode_string(c.failing), invalid_sequence);
        EXPECT_EQ(decoder->decode_string(c.next), codec->create_decoder()->decode_string(c.next))
            << c.codec;
    }
}

struct DecoderCase {
    const char *codec;
    ErrorMode mode;
    // Decoded first, to leave the decoder in the state a stream had left it.
    std::string prime;
    std::string bytes;
};

// The encoder cases' output read back, and input that the decoders refuse or skip.
std::vector<DecoderCase> decoder_cases()
{
    std::vector<DecoderCase> cases;
    for (const EncoderCase &c : encoder_cases) {
        const std::string bytes = make_encoder(c, false)->encode_string(c.text + c.text);
        const char *decoder = std::string(c.codec).starts_with("utf16") ? "utf16" : c.codec;
        cases.push_back({decoder, c.mode, "", bytes});
        cases.push_back({decoder, c.mode, bytes, bytes});
    }
    const DecoderCase others[] = {
        {"utf8", TRANSLITERATE, "", "A\xC3(B\x80\xE2\x82 \xF4\x90\x80\x80z"},
        {"utf16", IGNORE_ERRORS, "", "\xD8\x3D\x00\x41\xDC\x00\x00\x42\x00"s},
        {"utf16", TRANSLITERATE, "", "\xFF\xFE\x41\x00\x00\xDC\x42"s},
        {"ascii", TRANSLITERATE, "",
         "a\x80"
         "bcdefghij\xFF"},
        {"iso2022jp", THROW_ON_ERROR, "\x1B$B", "\x24\x22\x24\x24\x1B(Babc\x1B(J\\~"},
        {"iso2022jp", TRANSLITERATE, "\x1B(J", "\\\x1B$B\x22\x2F\x24\x22\x1B(Bb\x1B(I1\x1B"},
        {"jisx0208", IGNORE_ERRORS, "", "\x24\x22\x7F\x21\x22\x2F\x24\x24\x21"},
        {"windows1252", TRANSLITERATE, "", "\x80\x81\x9F abcdefgh"},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    return cases;
}

std::unique_ptr<Codec::Decoder> make_decoder(const DecoderCase &c)
{
    auto decoder = create_codec(c.codec)->create_decoder(c.mode);
    decoder->decode_string(c.prime);
    return decoder;
}

TEST(CodecErrorPaths, DecodeStringLeavesTheDecoderAsItWas)
{
    for (const DecoderCase &c : decoder_cases()) {
        SCOPED_TRACE(testing::Message() << c.codec << " mode " << c.mode << " primed "
                                        << !c.prime.empty() << " " << c.bytes);
        const ustring expected = make_decoder(c)->decode_string(c.bytes);
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return make_decoder(c); },
            [&](auto &decoder) { decoder->decode_string(c.bytes); },
            [&](auto &decoder, std::size_t) {
                EXPECT_EQ(decoder->decode_string(c.bytes), expected);
            });
        EXPECT_GT(walked, 0u);
    }
}

TEST(CodecErrorPaths, DecodeLeavesTheOutputAsItWas)
{
    struct Decoding {
        std::unique_ptr<Codec::Decoder> decoder;
        ustring out;
    };
    for (const DecoderCase &c : decoder_cases()) {
        SCOPED_TRACE(testing::Message() << c.codec << " mode " << c.mode << " primed "
                                        << !c.prime.empty() << " " << c.bytes);
        const ustring expected = make_decoder(c)->decode_string(c.bytes);
        for (std::size_t held = 0; held < 8; ++held) {
            const ustring before(held, '.');
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                [&] {
                    return Decoding{make_decoder(c), before};
                },
                [&](Decoding &d) { d.decoder->decode(c.bytes, d.out); },
                [&](Decoding &d, std::size_t) {
                    ASSERT_EQ(d.out, before);
                    d.decoder->decode(c.bytes, d.out);
                    EXPECT_EQ(d.out, before + expected);
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

} // namespace
} // namespace Qor::StringCodec
