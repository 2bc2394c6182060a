#include "stringcodec/detect_codec.h"

#include "stringcodec/ascii.h"
#include "stringcodec/iso88591.h"
#include "stringcodec/unicode.h"
#include "stringcodec/utf8.h"
#include "stringcodec/windows1252.h"

#include <algorithm>
#include <cstddef>

namespace Qor::StringCodec {

namespace {

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a UTF-8 sequence cut off by the end of the data begins: a lead byte followed by fewer
// continuation bytes than it announces. data.size() when the data ends otherwise.
std::size_t cut_off_sequence(const std::string &data)
{
    std::size_t lead = data.size();
    while (lead > 0 && data.size() - lead < 7 && is_continuation(data[lead - 1]))
        --lead;
    if (lead == 0 || static_cast<unsigned char>(data[lead - 1]) < 0xC0)
        return data.size();
    --lead;
    const auto length = std::size_t(utf8_sequence_length(static_cast<unsigned char>(data[lead])));
    return data.size() - lead < length ? lead : data.size();
}

// Whether the cut-off sequence could go on into a character the codec reads. Only the first
// missing byte can rule that out (shortest forms, surrogates, the range), so the rest are
// filled with the lowest continuation byte, which ends in no non-character.
bool completes(const std::string &start, const Utf8 &utf8)
{
    std::string whole = start;
    whole.resize(std::size_t(utf8_sequence_length(static_cast<unsigned char>(start[0]))), '\x80');
    for (int next = 0x80; next <= 0xBF; ++next) {
        whole[start.size()] = static_cast<char>(next);
        if (utf8.detect(whole))
            return true;
    }
    return false;
}

// What the UTF-8 codec reads, but for a sequence cut off by the end of the data that a later
// chunk could complete.
bool is_utf8(const std::string &data)
{
    const Utf8 utf8;
    const std::size_t cut = cut_off_sequence(data);
    if (cut == data.size())
        return utf8.detect(data);
    return utf8.detect(data.substr(0, cut)) && completes(data.substr(cut), utf8);
}

} // namespace

std::unique_ptr<Codec> detect_codec(const std::string &data)
{
    const auto is_byte_in = [&data](unsigned char low, unsigned char high) {
        return std::any_of(data.begin(), data.end(), [low, high](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= low && byte <= high;
        });
    };
    if (!is_byte_in(0x80, 0xFF))
        return std::make_unique<Ascii>(THROW_ON_ERROR);
    if (is_utf8(data))
        return std::make_unique<Utf8>(THROW_ON_ERROR);
    if (!is_byte_in(0x80, 0x9F))
        return std::make_unique<Iso88591>(THROW_ON_ERROR);
    return std::make_unique<Windows1252>(THROW_ON_ERROR);
}

} // namespace Qor::StringCodec
