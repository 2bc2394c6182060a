#ifndef QOR_STRINGCODEC_ASCII_H_
#define QOR_STRINGCODEC_ASCII_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// Seven-bit ASCII.
class Ascii : public StandardCodec<Ascii> {
public:
    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
        // Latin-1 letters become their unaccented ASCII letters ("AE" for U+00C6), anything
        // else "?".
        void transliterate(unichar c, std::string &out) override;
    };

    class Decoder : public Codec::Decoder {
    public:
        using Codec::Decoder::Decoder;
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "ASCII"; }
};

} // namespace Qor::StringCodec

#endif
