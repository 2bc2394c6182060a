#ifndef QOR_IO_TESTSTREAM_H_
#define QOR_IO_TESTSTREAM_H_

// A seekable stream over a string for the tests, which counts the calls it receives and can
// be told to take or deliver only a few bytes per call.

#include "io/bad_seek.h"
#include "io/seekable.h"

#include <stdexcept>
#include <string>

#include <algorithm>

namespace Qor::IO {

class TestStream : public Seekable {
public:
    explicit TestStream(std::string data = {}, Mode mode = M_RDWR)
        : data(std::move(data))
    {
        set_mode(mode);
    }

    std::string data;
    SeekOffset position = 0;
    unsigned reads = 0;
    unsigned writes = 0;
    unsigned seeks = 0;
    unsigned largest_write = 0;
    // Most bytes that one call transfers.
    unsigned max_read = ~0u;
    unsigned max_write = ~0u;

    using Base::check_access;
    using Base::set_eof;

    void set_block(bool) override {}
    void set_inherit(bool) override {}
    const Handle &get_handle(Mode) override { throw std::logic_error("TestStream::get_handle"); }

    SeekOffset seek(SeekOffset offset, SeekType type) override
    {
        ++seeks;
        signal_flush_required.emit();
        const SeekOffset origin = type == S_BEG   ? 0
                                  : type == S_CUR ? position
                                                  : SeekOffset(data.size());
        if (origin + offset < 0)
            throw bad_seek(offset, type);
        position = origin + offset;
        set_eof_flag(false);
        return position;
    }
    SeekOffset tell() const override { return position; }

protected:
    unsigned do_write(const char *bytes, unsigned size) override
    {
        check_access(M_WRITE);
        ++writes;
        largest_write = std::max(largest_write, size);
        const unsigned n = std::min(size, max_write);
        if (SeekOffset(data.size()) < position + n)
            data.resize(position + n);
        data.replace(position, n, bytes, n);
        position += n;
        return n;
    }

    unsigned do_read(char *bytes, unsigned size) override
    {
        check_access(M_READ);
        ++reads;
        const SeekOffset left = std::max<SeekOffset>(0, SeekOffset(data.size()) - position);
        const unsigned n = std::min<SeekOffset>({SeekOffset(size), SeekOffset(max_read), left});
        if (n == 0 && size != 0 && left == 0)
            set_eof();
        data.copy(bytes, n, position);
        position += n;
        return n;
    }
};

} // namespace Qor::IO

#endif
