#ifndef QOR_STRINGCODEC_INVALID_CHARACTER_H_
#define QOR_STRINGCODEC_INVALID_CHARACTER_H_

#include "stringcodec/codec.h"
#include "stringcodec/codec_error.h"

#include <string>

namespace Qor::StringCodec {

// A code point that an encoder cannot represent: "U+20AC (ASCII)".
class invalid_character : public codec_error {
public:
    invalid_character(unichar c, const std::string &encoding);
};

} // namespace Qor::StringCodec

#endif
