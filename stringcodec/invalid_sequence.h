#ifndef QOR_STRINGCODEC_INVALID_SEQUENCE_H_
#define QOR_STRINGCODEC_INVALID_SEQUENCE_H_

#include "stringcodec/codec_error.h"

#include <string>

namespace Qor::StringCodec {

// Bytes that a decoder cannot decode, shown in hexadecimal with the reason:
// "E2 82 (incomplete UTF-8 character)".
class invalid_sequence : public codec_error {
public:
    invalid_sequence(std::string::const_iterator first, std::string::const_iterator last,
                     const std::string &reason);
};

} // namespace Qor::StringCodec

#endif
