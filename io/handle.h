#ifndef QOR_IO_HANDLE_H_
#define QOR_IO_HANDLE_H_

namespace Qor::IO {

// A descriptor number, -1 meaning none. Copies share the number; the handle never closes it.
class Handle {
public:
    Handle() = default;
    explicit Handle(int fd)
        : fd_(fd)
    {}

    explicit operator bool() const { return fd_ != -1; }
    int get_fd() const { return fd_; }
    void set_fd(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
};

} // namespace Qor::IO

#endif
