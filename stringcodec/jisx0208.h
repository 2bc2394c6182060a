#ifndef QOR_STRINGCODEC_JISX0208_H_
#define QOR_STRINGCODEC_JISX0208_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// The two-byte JIS X 0208 character set in its 7-bit form: row and cell, each plus 0x20.
class JisX0208 : public StandardCodec<JisX0208> {
public:
    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
        // Appends the fullwidth question mark (row 1, cell 9).
        void transliterate(unichar c, std::string &out) override;
    };

    class Decoder : public Codec::Decoder {
    public:
        using Codec::Decoder::Decoder;
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "JIS X 0208"; }
};

} // namespace Qor::StringCodec

#endif
