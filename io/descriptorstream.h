#ifndef QOR_IO_DESCRIPTORSTREAM_H_
#define QOR_IO_DESCRIPTORSTREAM_H_

#include "io/base.h"
#include "io/handle.h"

#include <optional>

namespace Qor::IO {

// What the streams on a descriptor share: the mode bits M_NONBLOCK and M_INHERIT follow the
// descriptor's flags, and transfers are the calls of handle.h. The descriptor is not owned.
template <typename Stream>
class DescriptorStream : public Stream {
public:
    void set_block(bool block) override
    {
        set_mode_bit(M_NONBLOCK, !block);
        sys_set_blocking(handle_, block);
    }

    void set_inherit(bool inherit) override
    {
        set_mode_bit(M_INHERIT, inherit);
        sys_set_inherit(handle_, inherit);
    }

    const Handle &get_handle(Mode m) override
    {
        this->check_access(m);
        return handle_;
    }

protected:
    explicit DescriptorStream(int fd = -1)
        : handle_(fd)
    {}

    unsigned do_write(const char *data, unsigned size) override
    {
        this->check_access(M_WRITE);
        return size == 0 ? 0 : sys_write(handle_, data, size);
    }

    unsigned do_read(char *data, unsigned size) override
    {
        this->check_access(M_READ);
        // Reading nothing says nothing about the end of the data.
        if (size == 0)
            return 0;
        // A non-blocking descriptor without data yet is not at its end.
        const std::optional<unsigned> n = sys_read(handle_, data, size);
        if (!n)
            return 0;
        // Data after the end, written since, moves the end on.
        if (*n == 0)
            this->set_eof();
        else
            this->set_eof_flag(false);
        return *n;
    }

    Handle handle_;

private:
    void set_mode_bit(Mode bit, bool on)
    {
        this->set_mode(on ? this->get_mode() | bit : this->get_mode() & ~bit);
    }
};

} // namespace Qor::IO

#endif
