#include "stringcodec/detect_codec.h"

#include "stringcodec/ascii.h"
#include "stringcodec/iso88591.h"
#include "stringcodec/unicode.h"
#include "stringcodec/utf8.h"
#include "stringcodec/windows1252.h"

namespace Qor::StringCodec {

std::unique_ptr<Codec> detect_codec(const std::string &data)
{
    bool ascii = true;
    bool utf8 = true;
    bool latin1 = true;
    int pending = 0;
    for (char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            if (pending > 0) {
                utf8 = false;
                pending = 0;
            }
            continue;
        }
        ascii = false;
        if (byte < 0xC0) {
            if (byte < 0xA0)
                latin1 = false;
            if (pending > 0)
                --pending;
            else
                utf8 = false;
        } else if (pending > 0) {
            utf8 = false;
            pending = 0;
        } else {
            pending = utf8_sequence_length(byte) - 1;
        }
    }

    if (ascii)
        return std::make_unique<Ascii>(THROW_ON_ERROR);
    if (utf8)
        return std::make_unique<Utf8>(THROW_ON_ERROR);
    if (latin1)
        return std::make_unique<Iso88591>(THROW_ON_ERROR);
    return std::make_unique<Windows1252>(THROW_ON_ERROR);
}

} // namespace Qor::StringCodec
