#ifndef QOR_GL_VERTEXARRAYOBJECT_H_
#define QOR_GL_VERTEXARRAYOBJECT_H_

#include "core/noncopyable.h"
#include "gl/bindable.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_vertex_array_object.h"

#include <cstdint>

namespace Qor::GL {

class Buffer;
class VertexArray;

// One GL vertex array object: a per-vertex array, optionally a per-instance array (divisor 1)
// and an index buffer. The arrays must keep their data at the start of a buffer. Changes reach
// GL at once where the context has named vertex array updates, else when the object is bound.
// While bound it owns the element-array binding. An array or index buffer that is destroyed
// leaves the object (its getter returns null); what GL has of it stays.
class VertexArrayObject : public Bindable<VertexArrayObject>, private NonCopyable {
public:
    VertexArrayObject();
    // Unbinds it first when bound.
    ~VertexArrayObject();

    // invalid_operation when the array is not at offset 0 of a buffer.
    void set_vertex_array(VertexArray &array);
    // Null for none.
    void set_instance_array(VertexArray *array);
    // Null for none.
    void set_index_buffer(Buffer *buffer);

    unsigned get_id() const { return id_; }
    const VertexArray *get_vertex_array() const { return vertex_array_; }
    const VertexArray *get_instance_array() const { return instance_array_; }
    const Buffer *get_index_buffer() const { return index_buffer_; }

    // Inline: every mesh binds its own for every draw.
    void bind() const
    {
        if (!set_current(this))
            return;
        glBindVertexArray(id_);
        Buffer::set_element_array_owner(&index_buffer_);
        if (dirty_)
            send_dirty();
    }
    static void unbind();

private:
    friend class Buffer;
    friend class VertexArray;

    enum Change : std::uint32_t {
        VERTEX_ARRAY = 1,
        INSTANCE_ARRAY = 2,
        INDEX_BUFFER = 4,
    };

    static bool has_named_updates();
    static void check_array(const VertexArray &array, const char *operation);
    void update(std::uint32_t changes, const char *operation);
    void send(std::uint32_t changes, const char *operation) const;
    // The changes that waited for a bind.
    void send_dirty() const;
    void set_attributes(const VertexArray &array, unsigned binding, unsigned divisor,
                        const char *operation) const;
    // Makes the attributes of used the ones of binding: disables what the binding enabled
    // before and neither binding uses now.
    void claim_attributes(unsigned binding, std::uint64_t used) const;
    // Points a slot at another array or buffer, keeping their lists of users right.
    template <typename T>
    void use(T *&slot, T *object);
    // From the destructors: clears every slot that holds the object.
    void forget(const VertexArray &array);
    void forget(const Buffer &buffer);

    std::uint32_t id_ = 0;
    mutable std::uint32_t dirty_ = 0;
    VertexArray *vertex_array_ = nullptr;
    VertexArray *instance_array_ = nullptr;
    Buffer *index_buffer_ = nullptr;
    // Generic attributes enabled for each binding, as GL has them.
    mutable std::uint64_t enabled_[2] = {0, 0};
    // Without named updates: attributes whose GL divisor is not 0.
    mutable std::uint64_t divided_ = 0;
};

} // namespace Qor::GL

#endif
