#ifndef QOR_PACK_DESCRIPTOR_H_
#define QOR_PACK_DESCRIPTOR_H_

namespace Qor::Pack {

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd_(fd)
    {}
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept;
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    // Gives up the descriptor to a new owner.
    int release();
    // Closes it now, where the result matters: -1 on failure, with errno.
    int close();

private:
    int fd_ = -1;
};

} // namespace Qor::Pack

#endif
