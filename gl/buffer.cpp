/*
 * Creates, fills, maps and binds GL buffer objects while keeping one recorded binding per target.
 * Binds go through set_current(), which compares with the record and lets the GL call happen only
 * on a change, so code that binds with raw GL calls must put the record right itself. Data
 * operations name the buffer directly where direct state access exists; elsewhere they bind it
 * through TemporaryBinding and restore the target afterwards. For the element-array target a
 * registered owner takes precedence over the record, and binding another buffer throws.
 */
#include "gl/buffer.h"

#include "gl/bufferable.h"
#include "gl/bufferrange.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_map_buffer_range.h"
#include "gl/extensions/arb_pixel_buffer_object.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/extension.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/oes_mapbuffer.h"
#include "gl/extensions/require.h"
#include "gl/vertexarrayobject.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// slots runs parallel to this list: the buffer bound to slot_order[i] is in slots[i]. A target
// missing here makes binding() throw.
constexpr BufferType slot_order[] = {ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER, PIXEL_PACK_BUFFER,
                                     PIXEL_UNPACK_BUFFER, UNIFORM_BUFFER};

const Buffer *slots[std::size(slot_order)] = {};

bool has_dsa()
{
    return static_cast<bool>(ARB_direct_state_access);
}

} // namespace

void Buffer::require_target(BufferType type)
{
    // Each check runs until it has passed: a static whose constructor throws stays uninitialised,
    // so a failed requirement is tested again on the next call.
    static Require vbo(ARB_vertex_buffer_object);
    if (type == PIXEL_PACK_BUFFER || type == PIXEL_UNPACK_BUFFER) {
        static Require pbo(ARB_pixel_buffer_object);
    } else if (type == UNIFORM_BUFFER) {
        static Require ubo(ARB_uniform_buffer_object);
    }
}

namespace {

GLbitfield range_access_bits(BufferAccess access)
{
    switch (access) {
    case READ_ONLY:
        return GL_MAP_READ_BIT;
    case WRITE_ONLY:
        return GL_MAP_WRITE_BIT;
    case READ_WRITE:
        return GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    }
    return 0;
}

// What ends a mapping made without direct state access; null where nothing can be mapped so.
// Range mappings end with glUnmapBuffer too, which is core GL wherever ranges can be mapped,
// also where whole-buffer mapping is switched off and so did not load it.
PFNGLUNMAPBUFFERPROC get_unmap_buffer()
{
    if (OES_mapbuffer)
        return glUnmapBuffer;
    if (!ARB_map_buffer_range)
        return nullptr;
    static const auto core =
        reinterpret_cast<PFNGLUNMAPBUFFERPROC>(get_proc_address("glUnmapBuffer"));
    return core;
}

} // namespace

Buffer::TemporaryBinding::TemporaryBinding(const Buffer *buffer, BufferType target)
    : buffer_(buffer)
    , previous_(Buffer::current(target))
    , target_(target)
{
    // A buffer already bound passed the checks of binding it.
    if (buffer == previous_)
        return;
    // With an element-array owner registered, this throws for a buffer other than the owner's. The
    // object is then never constructed, so its destructor does not run, and no binding was
    // changed.
    if (buffer)
        buffer->bind_to(target);
    else
        Buffer::unbind_from(target);
}

Buffer::TemporaryBinding::~TemporaryBinding()
{
    if (previous_ == buffer_)
        return;
    if (previous_)
        previous_->bind_to(target_);
    else
        Buffer::unbind_from(target_);
}

Buffer::Buffer(BufferType type)
    : type_(type)
{
    // Comes before the GL name is made, so a throw here leaves nothing to delete.
    require_target(type);
    if (has_dsa())
        glCreateBuffers(1, &id_);
    else
        glGenBuffers(1, &id_);
}

Buffer::~Buffer()
{
    // use_buffer(nullptr) erases the member's entry from members_, so the loop takes the last one
    // each time instead of iterating over a list that shrinks.
    while (!members_.empty())
        members_.back()->use_buffer(nullptr);
    while (!vertex_array_objects_.empty())
        vertex_array_objects_.back()->forget(*this);
    for (BufferType target : slot_order) {
        // Reads the record itself, since current() would answer with the owner's index buffer for
        // the element-array target.
        if (binding(target) != this)
            continue;
        // The bound vertex array object's element binding is not ours to change.
        if (target == ELEMENT_ARRAY_BUFFER && element_array_owner_)
            binding(target) = nullptr;
        else
            unbind_from(target);
    }
    glDeleteBuffers(1, &id_);
}

void Buffer::data(unsigned size, const void *data)
{
    if (has_dsa()) {
        glNamedBufferData(id_, size, data, usage_);
    } else {
        TemporaryBinding bind(this, type_);
        glBufferData(type_, size, data, usage_);
    }
    // Set last, so that a throw while binding leaves the old size standing.
    size_ = size;
}

void Buffer::sub_data(unsigned offset, unsigned size, const void *data)
{
    if (has_dsa()) {
        glNamedBufferSubData(id_, offset, size, data);
    } else {
        TemporaryBinding bind(this, type_);
        glBufferSubData(type_, offset, size, data);
    }
}

void *Buffer::map(BufferAccess access)
{
    void *pointer = nullptr;
    if (ARB_map_buffer_range) {
        const GLbitfield bits = range_access_bits(access);
        if (has_dsa()) {
            pointer = glMapNamedBufferRange(id_, 0, size_, bits);
        } else {
            // A mapping belongs to the buffer, not to the target, so the temporary binding may end
            // while the pointer is in use.
            TemporaryBinding bind(this, type_);
            pointer = glMapBufferRange(type_, 0, size_, bits);
        }
    } else if (has_dsa()) {
        pointer = glMapNamedBuffer(id_, access);
    } else if (OES_mapbuffer) {
        TemporaryBinding bind(this, type_);
        pointer = glMapBuffer(type_, access);
    } else {
        throw invalid_operation("Buffer::map");
    }
    // Callers write size bytes through the pointer: refuse a failed mapping.
    if (!pointer && size_ > 0)
        throw invalid_operation("Buffer::map");
    return pointer;
}

bool Buffer::unmap()
{
    if (has_dsa())
        return glUnmapNamedBuffer(id_) != GL_FALSE;
    const PFNGLUNMAPBUFFERPROC unmap_buffer = get_unmap_buffer();
    // Nothing could have been mapped.
    if (!unmap_buffer)
        return true;
    TemporaryBinding bind(this, type_);
    return unmap_buffer(type_) != GL_FALSE;
}

void Buffer::bind_to(BufferType target) const
{
    if (target != type_)
        require_target(target);
    // GL's element-array binding is part of the bound vertex array object, so a bind here would
    // replace that object's index buffer.
    if (target == ELEMENT_ARRAY_BUFFER && element_array_owner_) {
        if (*element_array_owner_ == this)
            return;
        throw invalid_operation("Buffer::bind_to(ELEMENT_ARRAY_BUFFER)");
    }
    if (set_current(target, this))
        glBindBuffer(target, id_);
}

void Buffer::unbind_from(BufferType target)
{
    if (target == ELEMENT_ARRAY_BUFFER && element_array_owner_)
        throw invalid_operation("Buffer::unbind_from(ELEMENT_ARRAY_BUFFER)");
    if (set_current(target, nullptr))
        glBindBuffer(target, 0);
}

const Buffer *&Buffer::binding(BufferType target)
{
    for (std::size_t i = 0; i < std::size(slot_order); ++i) {
        if (slot_order[i] == target)
            return slots[i];
    }
    throw std::invalid_argument("Buffer::binding");
}

// Returns whether the record changed, which is the callers' cue to make the GL call: setting the
// same buffer twice gives true, then false.
bool Buffer::set_current(BufferType target, const Buffer *buffer)
{
    const Buffer *&slot = binding(target);
    if (slot == buffer)
        return false;
    slot = buffer;
    return true;
}

std::unique_ptr<BufferRange> Buffer::create_range(unsigned offset, unsigned size)
{
    return std::make_unique<BufferRange>(*this, offset, size);
}

} // namespace Qor::GL
