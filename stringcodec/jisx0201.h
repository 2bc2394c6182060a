#ifndef QOR_STRINGCODEC_JISX0201_H_
#define QOR_STRINGCODEC_JISX0201_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// JIS X 0201: ASCII with the yen sign and overline in place of the backslash and tilde, and
// half-width katakana in 0xA1 to 0xDF.
class JisX0201 : public StandardCodec<JisX0201> {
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
    const char *get_name() const override { return "JIS X 0201"; }
};

} // namespace Qor::StringCodec

#endif
