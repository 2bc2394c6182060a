#ifndef QOR_STRINGCODEC_ONEBYTE_H_
#define QOR_STRINGCODEC_ONEBYTE_H_

#include <string>

namespace Qor::StringCodec {

// Takes the byte at `pos` (not the end) and moves past it.
inline int take_byte(std::string::const_iterator &pos)
{
    return static_cast<unsigned char>(*pos++);
}

} // namespace Qor::StringCodec

#endif
