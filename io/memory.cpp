/*
 * Serves reads, writes and seeks from a fixed byte range by moving a single position through it.
 * The position is kept in the inherited read window, which set_position stretches to the end of
 * the range for readable modes and leaves empty for others; the mode must therefore be set before
 * the position. Reads set the end-of-file state only when they start at the end, and a successful
 * seek clears it.
 */
#include "io/memory.h"

#include "io/bad_seek.h"

#include <cstring>
#include <stdexcept>

#include <algorithm>

namespace Qor::IO {

Memory::Memory(char *data, unsigned size, Mode mode)
    : Memory(data, data + size, mode)
{}

Memory::Memory(char *begin, char *end, Mode mode)
    : begin_(begin)
    , end_(end)
{
    set_mode(mode);
    set_position(begin);
}

void Memory::set_position(char *position)
{
    read_next_ = position;
    read_end_ = get_mode() & M_READ ? end_ : position;
}

// The read-only forms never write through the pointers.
Memory::Memory(const char *data, unsigned size)
    : Memory(data, data + size)
{}

Memory::Memory(const char *begin, const char *end)
    : Memory(const_cast<char *>(begin), const_cast<char *>(end), M_READ)
{}

void Memory::set_block(bool)
{
    throw std::logic_error("Memory::set_block");
}

void Memory::set_inherit(bool)
{
    throw std::logic_error("Memory::set_inherit");
}

const Handle &Memory::get_handle(Mode)
{
    throw std::logic_error("Memory::get_handle");
}

unsigned Memory::do_write(const char *data, unsigned size)
{
    check_access(M_WRITE);
    // Compared as SeekOffset, because a long range could lose its high bits as an unsigned; the
    // result fits, being at most size.
    const unsigned n = std::min<SeekOffset>(size, remaining());
    // An empty range may have null bounds, which memcpy must not be given even for 0 bytes.
    if (n != 0)
        std::memcpy(position(), data, n);
    set_position(position() + n);
    return n;
}

unsigned Memory::do_read(char *data, unsigned size)
{
    check_access(M_READ);
    if (position() == end_) {
        set_eof();
        return 0;
    }
    const unsigned n = std::min<SeekOffset>(size, remaining());
    std::memcpy(data, position(), n);
    set_position(position() + n);
    return n;
}

unsigned Memory::put(char c)
{
    check_access(M_WRITE);
    if (position() == end_)
        return 0;
    *position() = c;
    set_position(position() + 1);
    return 1;
}

int Memory::do_get()
{
    check_access(M_READ);
    if (position() == end_) {
        set_eof();
        return -1;
    }
    const char c = *position();
    set_position(position() + 1);
    // Without the cast, a byte of 0xFF in a signed char would come back as -1, the mark for the
    // end.
    return static_cast<unsigned char>(c);
}

bool Memory::getline(std::string &line)
{
    check_access(M_READ);
    if (position() == end_) {
        set_eof();
        return false;
    }
    char *newline = std::find(position(), end_, '\n');
    line.assign(position(), newline);
    // Steps over the newline, if there is one: "a\nb" gives "a", then "b", and "a\n" gives no
    // empty last line.
    set_position(newline == end_ ? end_ : newline + 1);
    return true;
}

SeekOffset Memory::seek(SeekOffset offset, SeekType type)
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
        origin = end_ - begin_;
        break;
    default:
        throw std::invalid_argument("Memory::seek");
    }
    SeekOffset target;
    // The end itself is a valid target. From position 2, S_CUR with -3 gives -1 and is refused.
    if (__builtin_add_overflow(origin, offset, &target) || target < 0 || target > end_ - begin_)
        throw bad_seek(offset, type);
    // Slices over this stream learn from the signal that they must restore their position.
    announce_flush([&] { set_position(begin_ + target); });
    set_eof_flag(false);
    return target;
}

SeekOffset Memory::tell() const
{
    return position() - begin_;
}

} // namespace Qor::IO
