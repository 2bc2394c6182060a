/*
 * Serves transfers and seeks inside a fixed window of another stream. A transfer locks below, lets
 * prepare() check access, restore below's place and clip the size, then advances position_ by the
 * bytes below really moved. Below's flush signal runs flush(), which sets restore_, so the next
 * transfer seeks back first. position_ stays between 0 and length_, which the clipping relies on.
 */
#include "io/slice.h"

#include "io/bad_seek.h"

#include <optional>
#include <stdexcept>

#include <algorithm>

namespace Qor::IO {

Slice::Slice(Seekable &below, SeekOffset start, SeekOffset length)
    : below_(below)
    , start_(start)
    , length_(length)
{
    SeekOffset end;
    // Once start + length is known to fit, start_ + position_ and start_ + length_ need no
    // overflow check later. The largest offset with length 1 is refused, with length 0 it passes.
    if (start < 0 || length < 0 || __builtin_add_overflow(start, length, &end))
        throw std::invalid_argument("Slice");
    Synchronize lock(below_);
    set_mode(below_.get_mode() & M_RDWR);
    flush_listener_.connect(below_, [this] { flush(); });
}

// Slices over one stream may come and go in several threads, and below's signal is emitted
// under its lock, so the connection is dropped under that lock too.
Slice::~Slice()
{
    Synchronize lock(below_);
    flush_listener_.disconnect();
}

void Slice::set_block(bool)
{
    throw std::logic_error("Slice::set_block");
}

void Slice::set_inherit(bool)
{
    throw std::logic_error("Slice::set_inherit");
}

const Handle &Slice::get_handle(Mode)
{
    throw std::logic_error("Slice::get_handle");
}

unsigned Slice::prepare(unsigned size, Mode m)
{
    check_access(m);
    if (restore_) {
        const SeekOffset p = below_.seek(start_ + position_, S_BEG);
        if (p - start_ != position_)
            throw std::runtime_error("failed to restore position");
        // Cleared after the seek, since a seek of below may announce a flush that sets it again.
        // After a failed restore it stays set, so the next transfer tries again.
        restore_ = false;
    }
    // With length_ 5 and position_ 3, a request for 8 gives 2.
    const unsigned n = std::min<SeekOffset>(size, length_ - position_);
    if (n == 0 && m == M_READ)
        set_eof();
    return n;
}

unsigned Slice::do_write(const char *data, unsigned size)
{
    Synchronize lock(below_);
    unsigned n = prepare(size, M_WRITE);
    if (n != 0)
        n = below_.write(data, n);
    position_ += n;
    return n;
}

unsigned Slice::do_read(char *data, unsigned size)
{
    Synchronize lock(below_);
    unsigned n = prepare(size, M_READ);
    if (n != 0) {
        n = below_.read(data, n);
        // Arriving bytes clear an earlier end, as a file may have grown. Without bytes, below
        // decides: a non-blocking stream may just have nothing yet.
        if (n != 0)
            set_eof_flag(false);
        else if (below_.eof())
            set_eof();
    }
    position_ += n;
    return n;
}

unsigned Slice::put(char c)
{
    Synchronize lock(below_);
    unsigned n = prepare(1, M_WRITE);
    if (n != 0)
        n = below_.put(c);
    position_ += n;
    return n;
}

int Slice::do_get()
{
    Synchronize lock(below_);
    if (prepare(1, M_READ) == 0)
        return -1;
    const int c = below_.get();
    if (c == -1) {
        if (below_.eof())
            set_eof();
        return -1;
    }
    set_eof_flag(false);
    ++position_;
    return c;
}

SeekOffset Slice::seek(SeekOffset offset, SeekType type)
{
    SeekOffset origin;
    switch (type) {
    case S_BEG:
        origin = start_;
        break;
    case S_CUR:
        origin = start_ + position_;
        break;
    case S_END:
        origin = start_ + length_;
        break;
    default:
        throw std::invalid_argument("Slice::seek");
    }
    SeekOffset target;
    if (__builtin_add_overflow(origin, offset, &target))
        throw bad_seek(offset, type);
    // The window's end itself is allowed: with start 10 and length 5, target 15 passes and 16
    // throws.
    if (target < start_ || target > start_ + length_)
        throw bad_seek(target, type);
    // Emitted before taking the lock: a buffer above may write its pending output through
    // this slice, which takes the lock itself. The lock is then held to the end.
    std::optional<Synchronize> lock;
    const SeekOffset p = announce_flush([&] {
        lock.emplace(below_);
        return below_.seek(target, S_BEG);
    });
    position_ = p - start_;
    restore_ = false;
    set_eof_flag(false);
    return position_;
}

} // namespace Qor::IO
