#ifndef QOR_GL_BUFFER_H_
#define QOR_GL_BUFFER_H_

#include "core/noncopyable.h"
#include "gl/bufferaccess.h"
#include "gl/buffertype.h"
#include "gl/bufferusage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Qor::GL {

class BufferRange;
class Bufferable;
class VertexArrayObject;

// One GL buffer object. Binding is tracked per target, so that binds which change nothing are
// skipped and temporary binds can put the previous buffer back. With direct state access, data
// operations change no binding at all.
class Buffer : private NonCopyable {
public:
    // Binds a buffer (or nothing, for null) to a target for a scope, then puts back what was
    // bound before, also when an exception passes.
    class TemporaryBinding : private NonCopyable {
    public:
        TemporaryBinding(const Buffer *buffer, BufferType target);
        ~TemporaryBinding();

    private:
        const Buffer *buffer_;
        const Buffer *previous_;
        BufferType target_;
    };

    explicit Buffer(BufferType type);
    // Takes the members out of it, so that they keep their data in client memory only, and
    // itself out of the vertex array objects that use it.
    ~Buffer();

    BufferType get_type() const { return type_; }
    BufferUsage get_usage() const { return usage_; }
    unsigned get_id() const { return id_; }
    // The size of the storage that data() allocated last.
    unsigned get_size() const { return size_; }

    // For later data() calls.
    void set_usage(BufferUsage usage) { usage_ = usage; }

    // Allocates size bytes of storage and fills it from data (null leaves it undefined).
    void data(unsigned size, const void *data);
    void sub_data(unsigned offset, unsigned size, const void *data);

    // Maps the whole storage; invalid_operation "Buffer::map" when the context cannot map
    // buffers or GL gives no pointer for storage that is not empty.
    void *map(BufferAccess access);
    // False when GL reports that the contents were lost while mapped.
    bool unmap();

    void bind_to(BufferType target) const;
    static void unbind_from(BufferType target);
    // The buffer bound to target as far as this class knows; for the element-array target,
    // while a vertex array object is bound, that object's index buffer.
    // Inline: every draw from an index buffer asks.
    static const Buffer *current(BufferType target)
    {
        if (target == ELEMENT_ARRAY_BUFFER && element_array_owner_)
            return *element_array_owner_;
        return binding(target);
    }
    // The slot that records the buffer bound to target; std::invalid_argument for a value that
    // is not a buffer target.
    static const Buffer *&binding(BufferType target);

    // While a vertex array object is bound, it owns the element-array binding: it registers
    // where it keeps its index buffer here when it is bound, and null when it is unbound.
    static void set_element_array_owner(Buffer *const *index_buffer)
    {
        element_array_owner_ = index_buffer;
    }

    // Requires the features that binding to target needs (unsupported_extension).
    static void require_target(BufferType target);

    std::unique_ptr<BufferRange> create_range(unsigned offset, unsigned size);

private:
    friend class Bufferable;
    friend class VertexArrayObject;

    static bool set_current(BufferType target, const Buffer *buffer);

    static inline Buffer *const *element_array_owner_ = nullptr;

    BufferType type_;
    BufferUsage usage_ = STATIC_DRAW;
    std::uint32_t id_ = 0;
    std::uint32_t size_ = 0;
    // The members whose data lies here; destroying the buffer takes them out of it.
    std::vector<Bufferable *> members_;
    // The vertex array objects whose index buffer it is, once for each use.
    std::vector<VertexArrayObject *> vertex_array_objects_;
};

} // namespace Qor::GL

#endif
