#ifndef QOR_IO_INVALID_ACCESS_H_
#define QOR_IO_INVALID_ACCESS_H_

#include "io/base.h"

#include <stdexcept>

namespace Qor::IO {

// Access that the stream's mode does not allow: "read", "write", "read-write" or "generic".
class invalid_access : public std::logic_error {
public:
    explicit invalid_access(Mode refused);
};

} // namespace Qor::IO

#endif
