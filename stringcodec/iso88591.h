#ifndef QOR_STRINGCODEC_ISO88591_H_
#define QOR_STRINGCODEC_ISO88591_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// ISO-8859-1 (Latin-1): every byte is the code point of the same value.
class Iso88591 : public StandardCodec<Iso88591> {
public:
    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
    };

    class Decoder : public Codec::Decoder {
    public:
        using Codec::Decoder::Decoder;
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "ISO-8859-1"; }
};

} // namespace Qor::StringCodec

#endif
