#ifndef QOR_GL_BUFFERRANGE_H_
#define QOR_GL_BUFFERRANGE_H_

#include "core/noncopyable.h"
#include "gl/buffertype.h"

#include <cstdint>

namespace Qor::GL {

class Buffer;

// A window into a buffer that can be bound to an indexed binding point of the uniform-buffer
// target. The buffer must outlive the range.
class BufferRange : private NonCopyable {
public:
    // std::out_of_range when the window does not lie within the buffer's storage.
    BufferRange(Buffer &buffer, unsigned offset, unsigned size);
    // Unbinds the range from every index it is bound to.
    ~BufferRange();

    Buffer &get_buffer() const { return *buffer_; }
    unsigned get_offset() const { return offset_; }
    unsigned get_size() const { return size_; }

    // Overwrites the range's bytes.
    void data(const void *data);

    void bind_to(BufferType target, unsigned index) const;
    static void unbind_from(BufferType target, unsigned index);
    // The entry recording the range bound at index; std::invalid_argument for a target other
    // than the uniform buffer, std::out_of_range for an index at or above get_max_bindings().
    static const BufferRange *&binding(BufferType target, unsigned index);

    static unsigned get_max_bindings();
    // The alignment that range offsets need.
    static unsigned get_alignment();

private:
    Buffer *buffer_;
    std::uint32_t offset_;
    std::uint32_t size_;
};

} // namespace Qor::GL

#endif
