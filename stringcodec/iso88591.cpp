/*
 * Copies values 0 to 0xFF straight between code points and bytes, with no table.
 */
#include "stringcodec/iso88591.h"

#include "stringcodec/onebyte.h"

#include <cstdint>

namespace Qor::StringCodec {

void Iso88591::Encoder::encode_char(unichar c, std::string &out)
{
    // As unsigned, -1 becomes 0xFFFFFFFF, so one comparison rejects negatives too.
    if (static_cast<std::uint32_t>(c) <= 0xFF)
        out += static_cast<char>(c);
    else
        fail(c, "ISO-8859-1", out);
}

unichar Iso88591::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    return take_byte(pos);
}

} // namespace Qor::StringCodec
