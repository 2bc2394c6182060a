#include "io/buffered.h"

#include "io/seekable.h"

#include <cstring>
#include <stdexcept>

#include <algorithm>

namespace Qor::IO {

namespace {

// memcpy must not see the null pointer that an empty transfer may carry.
void copy(char *to, const char *from, unsigned size)
{
    if (size != 0)
        std::memcpy(to, from, size);
}

} // namespace

Buffered::Buffered(Base &below, unsigned capacity)
    : below_(below)
    , seekable_below_(dynamic_cast<Seekable *>(&below))
    , capacity_(capacity)
    , buffer_(new char[capacity])
    , begin_(buffer_.get())
    , end_(buffer_.get())
{
    set_mode(below.get_mode());
    flush_listener_.connect(below, [this] { below_moving(); });
    kept_listener_.connect(below.signal_position_kept, [this] { below_kept_position(); });
}

Buffered::~Buffered()
{
    try {
        if (op_ == M_WRITE)
            write_pending();
    } catch (...) {
    }
}

void Buffered::set_block(bool)
{
    throw std::logic_error("Buffered::set_block");
}

void Buffered::set_inherit(bool)
{
    throw std::logic_error("Buffered::set_inherit");
}

const Handle &Buffered::get_handle(Mode)
{
    throw std::logic_error("Buffered::get_handle");
}

void Buffered::flush()
{
    if (op_ == M_WRITE)
        write_pending();
    else if (op_ == M_READ)
        drop_read_ahead();
}

// Below is about to move: the output goes out, below goes back where the reader stopped, and
// the end reached here is forgotten, until below tells that it kept its position after all.
void Buffered::below_moving()
{
    end_before_move_ = eof();
    flush();
    set_eof_flag(false);
}

// Unless below has moved since the end was reached here, which cleared its own, that end holds.
void Buffered::below_kept_position()
{
    if (end_before_move_ && below_.eof())
        set_eof_flag(true);
    end_before_move_ = false;
}

void Buffered::write_pending()
{
    while (begin_ != end_) {
        const unsigned n = below_.write(begin_, held());
        if (n == 0) {
            // Keep what below did not take at the buffer start, where new output follows it.
            const unsigned rest = held();
            std::memmove(buffer_.get(), begin_, rest);
            begin_ = buffer_.get();
            end_ = begin_ + rest;
            throw std::runtime_error("Couldn't flush all data");
        }
        begin_ += n;
    }
    begin_ = end_ = buffer_.get();
}

// Below has read ahead of the reader; a writer, or below's next move, must start where the
// reader stopped. The read-ahead stays until below is back there: a failed seek leaves below
// ahead by it.
void Buffered::drop_read_ahead()
{
    const char *const next = read_next_;
    const char *const end = read_end_;
    // An empty window keeps its place: a buffered file sets its read-ahead aside that way while
    // it moves the file itself.
    if (next == end)
        return;
    // Empty while below moves: its flush signal comes back here.
    read_next_ = read_end_ = nullptr;
    if (!seekable_below_)
        return;
    try {
        seekable_below_->seek(-SeekOffset(end - next), S_CUR);
    } catch (...) {
        read_next_ = next;
        read_end_ = end;
        throw;
    }
}

// Checks access up front: output that below refuses would otherwise be lost at the next flush.
void Buffered::set_op(Mode op)
{
    check_access(op);
    if (op == op_)
        return;
    flush();
    op_ = op;
}

unsigned Buffered::do_write(const char *data, unsigned size)
{
    set_op(M_WRITE);
    if (size < SeekOffset(limit() - end_)) {
        copy(end_, data, size);
        end_ += size;
        return size;
    }
    flush();
    if (size < capacity_) {
        copy(end_, data, size);
        end_ += size;
        return size;
    }
    return below_.write(data, size);
}

unsigned Buffered::do_read(char *data, unsigned size)
{
    set_op(M_READ);
    // The read-ahead is the read window.
    const unsigned head = static_cast<unsigned>(read_end_ - read_next_);
    if (size <= head) {
        copy(data, read_next_, size);
        read_next_ += size;
        return size;
    }
    copy(data, read_next_, head);
    read_next_ = read_end_ = nullptr;
    try {
        const unsigned got = read_below(data + head, size - head);
        // The end is told by the read that finds nothing more below: what it took from the
        // window is all it delivers, and goes back when a listener throws.
        if (got == 0 && below_.eof())
            set_eof();
        else
            set_eof_flag(false);
        return head + got;
    } catch (...) {
        // The call delivers nothing: what it took from the window goes back.
        restore_read_ahead(data, head);
        throw;
    }
}

// Reads the rest of a read whose window is empty: through the buffer when it is smaller.
unsigned Buffered::read_below(char *data, unsigned size)
{
    if (size >= capacity_)
        return below_.read(data, size);
    char *const start = buffer_.get();
    const unsigned got = below_.read(start, capacity_);
    const unsigned taken = std::min(size, got);
    copy(data, start, taken);
    read_next_ = start + taken;
    read_end_ = start + got;
    return taken;
}

// Below may have filled the buffer before it threw: the bytes come back from their copy.
void Buffered::restore_read_ahead(const char *bytes, unsigned size)
{
    char *const start = buffer_.get();
    copy(start, bytes, size);
    read_next_ = start;
    read_end_ = start + size;
}

unsigned Buffered::put(char c)
{
    set_op(M_WRITE);
    if (end_ < limit()) {
        *end_++ = c;
        return 1;
    }
    return do_write(&c, 1);
}

int Buffered::do_get()
{
    set_op(M_READ);
    if (read_next_ != read_end_)
        return static_cast<unsigned char>(*read_next_++);
    char byte;
    if (do_read(&byte, 1) == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

bool Buffered::getline(std::string &line)
{
    set_op(M_READ);
    // memchr scans many bytes a step; it must not see the null pointer of an empty window.
    const auto held = static_cast<std::size_t>(read_end_ - read_next_);
    const void *const newline = held == 0 ? nullptr : std::memchr(read_next_, '\n', held);
    if (!newline)
        return Base::getline(line);
    try {
        line.assign(read_next_, static_cast<const char *>(newline));
    } catch (...) {
        // Nothing taken: the line holds it, as the default's does.
        line.clear();
        throw;
    }
    read_next_ = static_cast<const char *>(newline) + 1;
    return true;
}

} // namespace Qor::IO
