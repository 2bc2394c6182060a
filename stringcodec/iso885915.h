#ifndef QOR_STRINGCODEC_ISO885915_H_
#define QOR_STRINGCODEC_ISO885915_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// ISO-8859-15 (Latin-9): Latin-1 with the euro sign and seven other letters in place of eight
// symbols.
class Iso885915 : public StandardCodec<Iso885915> {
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
    const char *get_name() const override { return "ISO-8859-15"; }
};

} // namespace Qor::StringCodec

#endif
