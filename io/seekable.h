#ifndef QOR_IO_SEEKABLE_H_
#define QOR_IO_SEEKABLE_H_

#include "io/base.h"

namespace Qor::IO {

// A stream that can move its position.
class Seekable : public Base {
public:
    // Moves the position and returns the new one; outside the data throws bad_seek.
    virtual SeekOffset seek(SeekOffset offset, SeekType type) = 0;
    virtual SeekOffset tell() const = 0;
};

} // namespace Qor::IO

#endif
