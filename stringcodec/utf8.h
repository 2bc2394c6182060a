#ifndef QOR_STRINGCODEC_UTF8_H_
#define QOR_STRINGCODEC_UTF8_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// UTF-8 in its shortest form; surrogates, code points above U+10FFFF and those ending in FFFE
// or FFFF are neither written nor read.
class Utf8 : public StandardCodec<Utf8> {
public:
    class Encoder : public Codec::Encoder {
    public:
        using Codec::Encoder::Encoder;
        void encode_char(unichar c, std::string &out) override;
        void encode(const ustring &in, std::string &out) override;
        // Appends U+FFFD.
        void transliterate(unichar c, std::string &out) override;
    };

    class Decoder : public Codec::Decoder {
    public:
        using Codec::Decoder::Decoder;
        unichar decode_char(const std::string &in, std::string::const_iterator &pos) override;
        void decode(const std::string &in, ustring &out) override;
    };

    using StandardCodec::StandardCodec;
    const char *get_name() const override { return "UTF-8"; }
};

} // namespace Qor::StringCodec

#endif
