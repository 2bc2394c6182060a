#ifndef QOR_IO_BAD_SEEK_H_
#define QOR_IO_BAD_SEEK_H_

#include "io/base.h"

#include <stdexcept>

namespace Qor::IO {

// A seek outside the data: "12", "CUR+12", "END-3" or "SeekType(5)".
class bad_seek : public std::runtime_error {
public:
    bad_seek(SeekOffset offset, SeekType type);
};

} // namespace Qor::IO

#endif
