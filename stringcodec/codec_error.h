#ifndef QOR_STRINGCODEC_CODEC_ERROR_H_
#define QOR_STRINGCODEC_CODEC_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::StringCodec {

// Text that a codec cannot convert.
class codec_error : public std::runtime_error {
public:
    explicit codec_error(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace Qor::StringCodec

#endif
