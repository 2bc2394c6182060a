#ifndef QOR_STRINGCODEC_WINDOWS1252_H_
#define QOR_STRINGCODEC_WINDOWS1252_H_

#include "stringcodec/standardcodec.h"

namespace Qor::StringCodec {

// Windows-1252: Latin-1 with printable characters in most of the bytes 0x80 to 0x9F.
class Windows1252 : public StandardCodec<Windows1252> {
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
    const char *get_name() const override { return "Windows-1252"; }
};

} // namespace Qor::StringCodec

#endif
