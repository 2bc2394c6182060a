#ifndef QOR_STRINGCODEC_ISO646FI_H_
#define QOR_STRINGCODEC_ISO646FI_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// The Finnish and Swedish seven-bit variant of ISO 646, with national letters in place of
// nine ASCII symbols.
class Iso646Fi : public StandardCodec<Iso646Fi> {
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
    const char *get_name() const override { return "ISO-646-FI"; }
};

} // namespace Qor::StringCodec

#endif
