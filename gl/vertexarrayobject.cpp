/*
 * Keeps track of the arrays and index buffer of a vertex array object and passes them to GL. Each
 * setter stores its argument through use, which also maintains the lists of users that forget
 * relies on, and then calls update. That sends the change at once if named updates exist or the
 * object is bound, and otherwise notes it in dirty_ for the next bind. send turns the noted
 * changes into GL calls: set_attributes describes an array's format, and claim_attributes settles
 * which of the two bindings owns each attribute.
 */
#include "gl/vertexarrayobject.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_instanced_arrays.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_attrib_binding.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/require.h"
#include "gl/vertexarray.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace Qor::GL {

namespace {

// The 64-bit operand keeps shifts beyond 31 defined; index must stay below 64.
std::uint64_t attribute_bit(unsigned index)
{
    return std::uint64_t{1} << index;
}

void remove_one(std::vector<VertexArrayObject *> &users, const VertexArrayObject *user)
{
    const auto found = std::find(users.rbegin(), users.rend(), user);
    // A reverse iterator's base() is one element further on, so next comes first to make erase hit
    // the element that was found.
    if (found != users.rend())
        users.erase(std::next(found).base());
}

} // namespace

// A list of users holds this object once per slot: an array set as both vertex and instance array
// is listed twice. Setting the same object again adds one entry and removes one, so the count
// stays right.
template <typename T>
void VertexArrayObject::use(T *&slot, T *object)
{
    // Before anything changes, as it may throw.
    if (object)
        object->vertex_array_objects_.push_back(this);
    if (slot)
        remove_one(slot->vertex_array_objects_, this);
    slot = object;
}

// Touches the slots but not GL or dirty_. It also removes entries from the dying array's own list
// of users, so a caller that walks that list sees it shrink.
void VertexArrayObject::forget(const VertexArray &array)
{
    if (vertex_array_ == &array)
        use<VertexArray>(vertex_array_, nullptr);
    if (instance_array_ == &array)
        use<VertexArray>(instance_array_, nullptr);
}

void VertexArrayObject::forget(const Buffer &buffer)
{
    if (index_buffer_ == &buffer)
        use<Buffer>(index_buffer_, nullptr);
}

VertexArrayObject::VertexArrayObject()
{
    static Require vertex_array_object(ARB_vertex_array_object);
    // glCreateVertexArrays creates the object itself, while glGenVertexArrays only reserves a name
    // until the first bind. Named updates need an object that exists already.
    if (ARB_direct_state_access)
        glCreateVertexArrays(1, &id_);
    else
        glGenVertexArrays(1, &id_);
}

VertexArrayObject::~VertexArrayObject()
{
    // While bound, Buffer holds the address of index_buffer_, and current() points here; both must
    // be let go before the members die.
    if (current() == this)
        unbind();
    // Takes this object off the lists of users, so that arrays and buffers that outlive it do not
    // call forget on it.
    use<VertexArray>(vertex_array_, nullptr);
    use<VertexArray>(instance_array_, nullptr);
    use<Buffer>(index_buffer_, nullptr);
    glDeleteVertexArrays(1, &id_);
}

void VertexArrayObject::set_vertex_array(VertexArray &array)
{
    // Checked before the slot changes, so a refused array leaves the former one in place.
    check_array(array, "VertexArrayObject::set_vertex_array");
    use(vertex_array_, &array);
    update(VERTEX_ARRAY, "VertexArrayObject::set_vertex_array");
}

void VertexArrayObject::set_instance_array(VertexArray *array)
{
    if (array) {
        // Asked for only with an array, so null is accepted on contexts without instancing.
        static Require instanced_arrays(ARB_instanced_arrays);
        check_array(*array, "VertexArrayObject::set_instance_array");
    }
    use(instance_array_, array);
    update(INSTANCE_ARRAY, "VertexArrayObject::set_instance_array");
}

void VertexArrayObject::set_index_buffer(Buffer *buffer)
{
    use(index_buffer_, buffer);
    update(INDEX_BUFFER, "VertexArrayObject::set_index_buffer");
}

void VertexArrayObject::send_dirty() const
{
    // Cleared before sending: if send throws, the changes are no longer pending at the next bind.
    const std::uint32_t changes = dirty_;
    dirty_ = 0;
    send(changes, "VertexArrayObject::bind");
}

void VertexArrayObject::unbind()
{
    if (!set_current(nullptr))
        return;
    glBindVertexArray(0);
    Buffer::set_element_array_owner(nullptr);
}

bool VertexArrayObject::has_named_updates()
{
    static const bool named = ARB_direct_state_access && ARB_vertex_attrib_binding;
    return named;
}

void VertexArrayObject::check_array(const VertexArray &array, const char *operation)
{
    // Attribute offsets are taken from the start of the buffer.
    if (!array.get_buffer() || array.get_offset() != 0)
        throw invalid_operation(operation);
}

void VertexArrayObject::update(std::uint32_t changes, const char *operation)
{
    // Without named updates the GL calls act on whichever object is bound, so sending now would
    // alter another object's state.
    if (!has_named_updates() && current() != this) {
        dirty_ |= changes;
        return;
    }
    send(changes, operation);
}

void VertexArrayObject::send(std::uint32_t changes, const char *operation) const
{
    // The vertex array is null here only if it was destroyed, and GL then keeps its attributes. A
    // null instance array is also a valid setting, so that case below disables what the array had
    // enabled.
    if ((changes & VERTEX_ARRAY) && vertex_array_)
        set_attributes(*vertex_array_, 0, 0, operation);
    if (changes & INSTANCE_ARRAY) {
        if (instance_array_)
            set_attributes(*instance_array_, 1, 1, operation);
        else
            claim_attributes(1, 0);
    }
    if (changes & INDEX_BUFFER) {
        const GLuint name = index_buffer_ ? index_buffer_->get_id() : 0;
        if (has_named_updates())
            glVertexArrayElementBuffer(id_, name);
        else
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    }
}

void VertexArrayObject::set_attributes(const VertexArray &array, unsigned binding,
                                       unsigned divisor, const char *operation) const
{
    // The array may have left its buffer since it was set.
    check_array(array, operation);
    const Buffer &buffer = *array.get_buffer();
    const GLsizei stride = static_cast<GLsizei>(array.get_stride() * sizeof(float));
    const bool named = has_named_updates();
    // Filled only on the path without named updates, where glVertexAttribPointer takes its buffer
    // from the ARRAY_BUFFER binding. It lasts until the function returns, as every component needs
    // it.
    std::optional<Buffer::TemporaryBinding> bind;
    if (named) {
        glVertexArrayVertexBuffer(id_, binding, buffer.get_id(), 0, stride);
        glVertexArrayBindingDivisor(id_, binding, divisor);
    } else {
        static Require vertex_shader(ARB_vertex_shader);
        if (divisor) {
            static Require instanced_arrays(ARB_instanced_arrays);
        }
        bind.emplace(&buffer, ARRAY_BUFFER);
    }
    // The full set is collected first, because claim_attributes can tell what is stale only from
    // all the components together.
    std::uint64_t used = 0;
    for (std::uint8_t code : array.get_format())
        used |= attribute_bit(get_attribute_index(code));
    claim_attributes(binding, used);
    GLuint offset = 0;
    for (std::uint8_t code : array.get_format()) {
        const GLuint index = get_attribute_index(code);
        // A packed colour is one float slot to the array but four bytes to GL, normalized so that
        // 255 reads as 1.
        const bool packed = code == COLOR4_UBYTE;
        const GLint size = packed ? 4 : static_cast<GLint>(get_component_size(code));
        const GLenum type = packed ? GL_UNSIGNED_BYTE : GL_FLOAT;
        const GLboolean normalized = packed ? GL_TRUE : GL_FALSE;
        if (named) {
            glVertexArrayAttribFormat(id_, index, size, type, normalized, offset);
            glVertexArrayAttribBinding(id_, index, binding);
            glEnableVertexArrayAttrib(id_, index);
        } else {
            glVertexAttribPointer(index, size, type, normalized, stride,
                                  reinterpret_cast<const void *>(std::uintptr_t{offset}));
            // The default divisor is 0, and the entry point may not exist without instancing;
            // an attribute that an instance array used before needs its 0 back.
            const std::uint64_t bit = attribute_bit(index);
            if (divisor || (divided_ & bit))
                glVertexAttribDivisor(index, divisor);
            if (divisor)
                divided_ |= bit;
            else
                divided_ &= ~bit;
            glEnableVertexAttribArray(index);
        }
        // Offsets are in bytes: after VERTEX3 and NORMAL3 a packed colour sits at 24, and what
        // follows it at 28.
        offset += get_component_size(code) * static_cast<GLuint>(sizeof(float));
    }
}

// Keeps the two masks disjoint, the latest claim winning. If binding 1 has attribute 5 and binding
// 0 claims 0 and 5, bit 5 leaves binding 1; a later claim of nothing for binding 1 then finds no
// bit 5 and leaves the attribute enabled.
void VertexArrayObject::claim_attributes(unsigned binding, std::uint64_t used) const
{
    std::uint64_t &other = enabled_[1 - binding];
    const std::uint64_t stale = enabled_[binding] & ~used & ~other;
    for (GLuint index = 0; index < 64; ++index) {
        if (!(stale & attribute_bit(index)))
            continue;
        if (has_named_updates())
            glDisableVertexArrayAttrib(id_, index);
        else
            glDisableVertexAttribArray(index);
    }
    other &= ~used;
    enabled_[binding] = used;
}

} // namespace Qor::GL
