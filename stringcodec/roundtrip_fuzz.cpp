// Sends text through a codec's encoder in each error mode and back through its decoder: what
// an encoder writes must read back as the text it took, less what it refused, or with the
// codec's stand-in for it. The first byte picks the codec; the rest is the text, as UTF-8
// (invalid bytes read as U+FFFD), where FF followed by four bytes (little-endian) is any
// 32-bit value, so that surrogates, negatives and values above U+10FFFF come too.
#include "stringcodec/create_codec.h"
#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"
#include "stringcodec/testcodec.h"
#include "stringcodec/utf8.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor::StringCodec;
using Test::codec_names;

constexpr unsigned char raw_value = 0xFF;
constexpr unichar byte_order_mark = 0xFEFF;

ustring read_text(const std::string &in)
{
    ustring text;
    Utf8::Decoder utf8(TRANSLITERATE);
    for (auto pos = in.begin(); pos != in.end();) {
        if (static_cast<unsigned char>(*pos) != raw_value) {
            text += utf8.decode_char(in, pos);
            continue;
        }
        ++pos;
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32 && pos != in.end(); shift += 8)
            value |= std::uint32_t{static_cast<unsigned char>(*pos++)} << shift;
        text += static_cast<unichar>(value);
    }
    return text;
}

struct RoundTrip {
    const char *name;
    std::unique_ptr<Codec> codec;

    // The fixed byte orders of UTF-16 write the mark that their decoders read as U+FEFF.
    bool marks_as_character() const
    {
        return std::string(name) == "utf-16be" || std::string(name) == "utf-16le";
    }

    // What the codec's decoder makes of bytes that its encoder wrote: never an error, the same
    // by decode_string and by decode_char, and detected as the codec.
    ustring read_back(const std::string &bytes, const char *written) const
    {
        ustring text;
        try {
            text = codec->create_decoder(THROW_ON_ERROR)->decode_string(bytes);
        } catch (const invalid_sequence &e) {
            Qor::fuzz_fail("%s refuses what its encoder wrote %s: %s", name, written, e.what());
        }
        const auto decoder = codec->create_decoder(THROW_ON_ERROR);
        ustring by_char;
        for (auto pos = bytes.begin(); pos != bytes.end();) {
            const unichar c = decoder->decode_char(bytes, pos);
            if (c != -1)
                by_char += c;
        }
        Qor::fuzz_check(by_char == text, "%s decodes what its encoder wrote %s otherwise by char",
                        name, written);
        Qor::fuzz_check(codec->detect(bytes), "%s does not detect what its encoder wrote %s",
                        name, written);
        if (marks_as_character() && !bytes.empty()) {
            Qor::fuzz_check(!text.empty() && text[0] == byte_order_mark,
                            "%s wrote %s no mark first", name, written);
            text.erase(0, 1);
        }
        return text;
    }

    // What the transliterating encoder's stand-in for c reads back as; each code point once.
    const ustring &stand_in(unichar c)
    {
        const auto known = stand_ins.find(c);
        if (known != stand_ins.end())
            return known->second;
        const auto encoder = codec->create_encoder(TRANSLITERATE);
        std::string bytes;
        encoder->transliterate(c, bytes);
        encoder->sync(bytes);
        return stand_ins[c] = read_back(bytes, "as a stand-in");
    }

    std::map<unichar, ustring> stand_ins;
};

// Fails where the text read back differs from the text written, naming the first difference.
void check_read_back(const ustring &read, const ustring &written, const char *name,
                     const char *how)
{
    if (read == written)
        return;
    std::size_t at = 0;
    while (at < read.size() && at < written.size() && read[at] == written[at])
        ++at;
    const auto code = [](const ustring &text, std::size_t i) {
        return i < text.size() ? static_cast<std::uint32_t>(text[i]) : 0xFFFFFFFFu;
    };
    Qor::fuzz_fail("%s reads %zu code points written %s back as %zu, the first other at %zu: "
                   "U+%04X for U+%04X (FFFFFFFF: none)",
                   name, written.size(), how, read.size(), at, code(read, at), code(written, at));
}

// Encodes the text a code point at a time in the throw mode, a refused one leaving the output
// and the state as they were; returns the bytes and sets `carried` to whether each code point
// was taken.
std::string encode_each(const RoundTrip &trip, const ustring &text, std::vector<bool> &carried)
{
    const auto encoder = trip.codec->create_encoder(THROW_ON_ERROR);
    std::string bytes;
    for (unichar c : text) {
        const std::size_t size = bytes.size();
        try {
            encoder->encode_char(c, bytes);
            carried.push_back(true);
        } catch (const invalid_character &) {
            carried.push_back(false);
            Qor::fuzz_check(bytes.size() == size, "%s refused U+%04X after writing bytes",
                            trip.name, static_cast<std::uint32_t>(c));
        }
    }
    encoder->sync(bytes);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char *const name = codec_names[data[0] % std::size(codec_names)];
    RoundTrip trip{name, create_codec(name), {}};
    const ustring text = read_text(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));

    std::vector<bool> carried;
    const std::string thrown = encode_each(trip, text, carried);
    ustring taken;
    ustring expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (carried[i])
            taken += text[i];
        expected += carried[i] ? ustring(1, text[i]) : trip.stand_in(text[i]);
    }
    check_read_back(trip.read_back(thrown, "in the throw mode"), taken, name, "in the throw mode");

    const std::string ignored = trip.codec->create_encoder(IGNORE_ERRORS)->encode_string(text);
    Qor::fuzz_check(ignored == thrown,
                    "%s writes other bytes ignoring %zu refused code points than without them",
                    name, text.size() - taken.size());

    const std::string transliterated =
        trip.codec->create_encoder(TRANSLITERATE)->encode_string(text);
    check_read_back(trip.read_back(transliterated, "transliterating"), expected, name,
                    "transliterating");
    return 0;
}
