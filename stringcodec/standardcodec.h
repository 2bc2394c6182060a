#ifndef QOR_STRINGCODEC_STANDARDCODEC_H_
#define QOR_STRINGCODEC_STANDARDCODEC_H_

#include "stringcodec/codec.h"

#include <memory>

namespace Qor::StringCodec {

// The base of a concrete codec T with nested T::Encoder and T::Decoder: holds the error mode
// that its encoders and decoders get when they are asked for with DEFAULT.
template <typename T>
class StandardCodec : public Codec {
public:
    explicit StandardCodec(ErrorMode mode = DEFAULT)
        : mode_(mode)
    {}

    std::unique_ptr<Encoder> create_encoder(ErrorMode mode = DEFAULT) const override
    {
        return std::make_unique<typename T::Encoder>(choose(mode));
    }

    std::unique_ptr<Decoder> create_decoder(ErrorMode mode = DEFAULT) const override
    {
        return std::make_unique<typename T::Decoder>(choose(mode));
    }

    ErrorMode error_mode() const { return mode_; }

protected:
    ErrorMode choose(ErrorMode mode) const { return mode == DEFAULT ? mode_ : mode; }

private:
    ErrorMode mode_;
};

} // namespace Qor::StringCodec

#endif
