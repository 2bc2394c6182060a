#ifndef QOR_IO_FILE_H_
#define QOR_IO_FILE_H_

#include "io/descriptorstream.h"
#include "io/seekable.h"

#include <cstdint>
#include <string>

namespace Qor::IO {

// How a file opened for writing is created; ignored without M_WRITE.
enum CreateMode : std::uint32_t {
    C_CREATE = 1,
    C_TRUNCATE = 2,
    // Only with C_CREATE and without C_TRUNCATE.
    C_EXCLUSIVE = 4,
};

constexpr CreateMode operator|(CreateMode a, CreateMode b)
{
    return CreateMode(std::uint32_t(a) | std::uint32_t(b));
}

// A seekable stream on a file descriptor, open from construction to destruction.
class File : public DescriptorStream<Seekable> {
public:
    // Throws file_not_found, file_already_exists, or system_error "open(<path>)"; a mode without
    // access or a bad creation mode throws std::invalid_argument.
    explicit File(const std::string &path, Mode mode = M_READ,
                  CreateMode create = C_CREATE | C_TRUNCATE);
    // Lets a buffer above write out what it holds, then closes the descriptor.
    ~File() override;

    // S_CUR counts from where the buffers above have left the descriptor once told to flush:
    // after their output, or back where their reader stopped.
    SeekOffset seek(SeekOffset offset, SeekType type) override;
    // The descriptor's position.
    SeekOffset tell() const override;
    // Hands everything written so far to the system.
    virtual void sync();
    // Whether the descriptor is on a regular file: not a directory, a pipe or a device.
    bool is_regular() const;
};

} // namespace Qor::IO

#endif
