#include "io/zlibcompressed.h"

#include "io/invalid_access.h"
#include "io/zlib_error.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include <algorithm>
#include <zlib.h>

namespace Qor::IO {

namespace {

Bytef *bytes(char *data)
{
    return reinterpret_cast<Bytef *>(data);
}

} // namespace

ZlibCompressed::ZlibCompressed(Base &below, int level)
    : below_(below)
{
    const Mode mode = below.get_mode() & M_RDWR;
    if (mode != M_READ && mode != M_WRITE)
        throw invalid_access(mode);
    set_mode(mode);
    start(level);
}

ZlibCompressed::ZlibCompressed(Base &below, Mode mode, int level)
    : below_(below)
{
    const Mode allowed = mode & below.get_mode() & M_RDWR;
    if (allowed != M_READ && allowed != M_WRITE)
        throw invalid_access(mode);
    set_mode(allowed);
    start(level);
}

void ZlibCompressed::start(int level)
{
    // First: nothing may fail once zlib holds memory, which only the destructor gives back.
    flush_listener_.connect(below_, [this] { flush(); });
    buffer_ = std::make_unique<char[]>(buffer_size);
    stream_ = std::make_unique<z_stream>();
    if (get_mode() == M_WRITE) {
        if (const int r = deflateInit(stream_.get(), level); r != Z_OK)
            throw zlib_error("deflateInit", r);
        stream_->next_out = bytes(buffer_.get());
        stream_->avail_out = buffer_size;
    } else {
        output_ = std::make_unique<char[]>(window_size);
        if (const int r = inflateInit(stream_.get()); r != Z_OK)
            throw zlib_error("inflateInit", r);
    }
}

ZlibCompressed::~ZlibCompressed()
{
    if (get_mode() == M_WRITE) {
        try {
            if (!stream_end_)
                compress(Z_FINISH);
        } catch (...) {
        }
        deflateEnd(stream_.get());
    } else {
        inflateEnd(stream_.get());
    }
}

void ZlibCompressed::set_block(bool)
{
    throw std::logic_error("ZlibCompressed::set_block");
}

void ZlibCompressed::set_inherit(bool)
{
    throw std::logic_error("ZlibCompressed::set_inherit");
}

const Handle &ZlibCompressed::get_handle(Mode)
{
    throw std::logic_error("ZlibCompressed::get_handle");
}

// Hands the compressed bytes in the buffer to below; false when below stopped taking them.
bool ZlibCompressed::write_pending_output()
{
    z_stream &z = *stream_;
    char *const start = buffer_.get();
    while (unsigned pending = buffer_size - z.avail_out) {
        const unsigned written = below_.write(start, pending);
        if (written == 0)
            return false;
        std::memmove(start, start + written, pending - written);
        z.next_out -= written;
        z.avail_out += written;
    }
    return true;
}

// Runs deflate until it has taken all input (Z_NO_FLUSH), given out everything so far
// (Z_SYNC_FLUSH) or ended the stream (Z_FINISH); output goes below as it comes. False when
// below stopped taking output.
bool ZlibCompressed::compress(int flush_mode)
{
    z_stream &z = *stream_;
    for (;;) {
        if (!write_pending_output())
            return false;
        const int r = deflate(&z, flush_mode);
        if (r == Z_STREAM_END) {
            stream_end_ = true;
            return write_pending_output();
        }
        if (r != Z_OK && r != Z_BUF_ERROR)
            throw zlib_error("deflate", r);
        // Room left over means deflate has nothing more to give for this flush mode.
        if (flush_mode != Z_FINISH && z.avail_out != 0)
            return write_pending_output();
    }
}

void ZlibCompressed::flush()
{
    if (get_mode() == M_WRITE && !stream_end_)
        compress(Z_SYNC_FLUSH);
}

unsigned ZlibCompressed::do_write(const char *data, unsigned size)
{
    check_access(M_WRITE);
    if (writes_refused_)
        throw std::runtime_error("ZlibCompressed: a write failed after its bytes were compressed");
    if (size == 0)
        return 0;
    z_stream &z = *stream_;
    // The caller's bytes must not be reached after this call, also when below throws: the
    // next flush or the destructor would deflate them.
    struct Release {
        z_stream &z;
        ~Release()
        {
            z.next_in = nullptr;
            z.avail_in = 0;
        }
    } release{z};
    z.next_in = bytes(const_cast<char *>(data));
    z.avail_in = size;
    try {
        compress(Z_NO_FLUSH);
    } catch (...) {
        // deflate cannot give back the bytes it took, which go out with the next output: the
        // caller, told that the write failed, would write them again.
        if (z.avail_in != size)
            writes_refused_ = true;
        throw;
    }
    return size - z.avail_in;
}

unsigned ZlibCompressed::do_read(char *data, unsigned size)
{
    check_access(M_READ);
    if (size == 0)
        return 0;
    // Bytes that get() inflated ahead come first.
    if (read_next_ != read_end_) {
        const unsigned n = std::min(size, static_cast<unsigned>(read_end_ - read_next_));
        std::memcpy(data, read_next_, n);
        read_next_ += n;
        return n;
    }
    return inflate_into(data, size);
}

// Inflates a block ahead into the read window, so that single bytes need no inflate call each.
int ZlibCompressed::do_get()
{
    check_access(M_READ);
    char *const output = output_.get();
    const unsigned n = inflate_into(output, window_size);
    if (n == 0)
        return -1;
    read_next_ = output + 1;
    read_end_ = output + n;
    return static_cast<unsigned char>(output[0]);
}

unsigned ZlibCompressed::inflate_into(char *data, unsigned size)
{
    if (below_error_)
        std::rethrow_exception(std::exchange(below_error_, nullptr));
    z_stream &z = *stream_;
    unsigned delivered = 0;
    while (delivered < size && !stream_end_ && !truncated_) {
        if (z.avail_in == 0) {
            unsigned n;
            try {
                n = below_.read(buffer_.get(), buffer_size);
            } catch (...) {
                // Inflated bytes cannot go back into zlib: they are delivered, and the error
                // comes at the next call.
                if (delivered == 0)
                    throw;
                below_error_ = std::current_exception();
                break;
            }
            if (n == 0) {
                // Without the end, below merely has nothing yet.
                truncated_ = below_.eof();
                break;
            }
            z.next_in = bytes(buffer_.get());
            z.avail_in = n;
        }
        z.next_out = bytes(data + delivered);
        z.avail_out = size - delivered;
        const int r = inflate(&z, Z_NO_FLUSH);
        delivered = size - z.avail_out;
        if (r == Z_STREAM_END)
            stream_end_ = true;
        else if (r != Z_OK)
            throw zlib_error("inflate", r);
    }
    if (delivered == 0) {
        // Lost data must not look like the end of the stream.
        if (truncated_)
            throw zlib_error("inflate", Z_BUF_ERROR);
        if (stream_end_)
            set_eof();
    }
    return delivered;
}

} // namespace Qor::IO
