#ifndef QOR_IO_SLICE_H_
#define QOR_IO_SLICE_H_

#include "io/flushlistener.h"
#include "io/seekable.h"

#include <sigc++/trackable.h>

namespace Qor::IO {

// A window of fixed start and length into another seekable stream, with positions counted
// from the window's start. Several slices over one stream may be used side by side, also from
// several threads: each operation holds the lock of the stream below and first puts it back to
// this slice's position when something else has moved it.
class Slice : public Seekable, public sigc::trackable {
public:
    // Throws std::invalid_argument "Slice" for a negative bound or an end past the largest
    // offset. The window is not compared with below's size.
    Slice(Seekable &below, SeekOffset start, SeekOffset length);
    ~Slice() override;

    void set_block(bool block) override;
    void set_inherit(bool inherit) override;
    const Handle &get_handle(Mode m) override;

    unsigned put(char c) override;

    SeekOffset seek(SeekOffset offset, SeekType type) override;
    // Reads the slice's own position without the lock.
    SeekOffset tell() const override { return position_; }

    // Below has moved or is about to: restore this slice's position before its next transfer.
    void flush() { restore_ = true; }

protected:
    unsigned do_write(const char *data, unsigned size) override;
    unsigned do_read(char *data, unsigned size) override;
    int do_get() override;

private:
    // Checks access and restores the position; returns how many of size bytes fit the window.
    unsigned prepare(unsigned size, Mode m);

    Seekable &below_;
    SeekOffset start_;
    SeekOffset length_;
    SeekOffset position_ = 0;
    bool restore_ = true;
    FlushListener flush_listener_;
};

} // namespace Qor::IO

#endif
