/*
 * Reads a fixed window of a shared file through a private buffer, using positional reads that
 * leave the descriptor's position alone. do_read and do_get take bytes from the buffer, fill
 * renews it, and read_at does the reading, clips it to the window and advances position_. As
 * position_ marks the end of the buffered bytes, tell subtracts those still unread: after 10 of
 * 100 buffered bytes, it gives 100 - 90 = 10.
 */
#include "io/fileslice.h"

#include "io/bad_seek.h"
#include "io/file.h"
#include "strings/formatter.h"

#include <cstring>
#include <stdexcept>

#include <algorithm>

namespace Qor::IO {

FileSlice::FileSlice(std::shared_ptr<File> file, SeekOffset start, SeekOffset length)
    : file_(std::move(file))
    , start_(start)
    , length_(length)
    , buffer_(std::make_unique<char[]>(buffer_size))
{
    // A sum that fits here means that start_ + position_ cannot overflow later, as position_ stays
    // within 0 and length_.
    SeekOffset end;
    if (!file_ || start < 0 || length < 0 || __builtin_add_overflow(start, length, &end))
        throw std::invalid_argument("FileSlice");
    handle_ = file_->get_handle(M_READ);
    set_mode(M_READ);
}

// Blocking and inheritance belong to the descriptor, which the file and its other slices share.
void FileSlice::set_block(bool)
{
    throw std::logic_error("FileSlice::set_block");
}

void FileSlice::set_inherit(bool)
{
    throw std::logic_error("FileSlice::set_inherit");
}

// The descriptor's position is not this slice's.
const Handle &FileSlice::get_handle(Mode)
{
    throw std::logic_error("FileSlice::get_handle");
}

SeekOffset FileSlice::seek(SeekOffset offset, SeekType type)
{
    SeekOffset origin;
    switch (type) {
    case S_BEG:
        origin = 0;
        break;
    case S_CUR:
        origin = tell();
        break;
    case S_END:
        origin = length_;
        break;
    default:
        throw std::invalid_argument("FileSlice::seek");
    }
    // Checked before the buffer is dropped, so a refused seek changes nothing. In a window of 10,
    // S_END with -3 gives 7; 10 itself is allowed, and 11 is refused.
    SeekOffset target;
    if (__builtin_add_overflow(origin, offset, &target) || target < 0 || target > length_)
        throw bad_seek(offset, type);
    announce_flush([&] {
        read_next_ = read_end_ = nullptr;
        position_ = target;
    });
    set_eof_flag(false);
    return position_;
}

unsigned FileSlice::do_write(const char *, unsigned)
{
    check_access(M_WRITE);
    return 0;
}

unsigned FileSlice::do_read(char *data, unsigned size)
{
    // Reading nothing says nothing about the end of the data.
    if (size == 0)
        return 0;
    if (read_next_ == read_end_) {
        // Too large to be worth a copy through the buffer.
        if (size >= buffer_size)
            return read_at(data, size);
        if (!fill())
            return 0;
    }
    const unsigned n =
        static_cast<unsigned>(std::min<std::ptrdiff_t>(size, read_end_ - read_next_));
    std::memcpy(data, read_next_, n);
    read_next_ += n;
    return n;
}

int FileSlice::do_get()
{
    if (!fill())
        return -1;
    return static_cast<unsigned char>(*read_next_++);
}

unsigned FileSlice::read_at(char *data, unsigned size)
{
    const unsigned within = static_cast<unsigned>(std::min<SeekOffset>(size, length_ - position_));
    const unsigned n = sys_read_at(handle_, data, within, start_ + position_);
    // Nothing read although bytes were due means that the file ends inside the window. With within
    // at 0 the window itself is used up, which is the ordinary end.
    if (n == 0 && within != 0)
        cut_short(position_, length_);
    if (n == 0)
        set_eof();
    position_ += n;
    return n;
}

void FileSlice::cut_short(SeekOffset end, SeekOffset length) const
{
    throw std::runtime_error(format(
        "FileSlice: the file is cut short, nothing at byte %d of the window's %d", end, length));
}

bool FileSlice::fill()
{
    // Emptied first, so that the buffer holds no stale bytes if read_at throws.
    read_next_ = read_end_ = buffer_.get();
    const unsigned n = read_at(buffer_.get(), buffer_size);
    read_end_ = buffer_.get() + n;
    return n != 0;
}

} // namespace Qor::IO
