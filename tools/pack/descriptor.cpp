/*
 * Hands a file descriptor from owner to owner, leaving -1 behind, which close() takes as nothing
 * to do.
 */
#include "tools/pack/descriptor.h"

#include <unistd.h>
#include <utility>

namespace Qor::Pack {

Descriptor::~Descriptor()
{
    close();
}

Descriptor::Descriptor(Descriptor &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int Descriptor::release()
{
    return std::exchange(fd_, -1);
}

int Descriptor::close()
{
    // Emptied before the system call, so a failed close is not retried.
    return fd_ == -1 ? 0 : ::close(std::exchange(fd_, -1));
}

} // namespace Qor::Pack
