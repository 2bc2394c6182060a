/*
 * Keeps interleaved vertex floats and makes GL's attribute arrays read them, from client memory or
 * from a buffer. reset() turns a format into a table indexed by array slot, appending or modifying
 * vertices marks the data dirty, and apply() uploads it if need be and gives the new and the
 * previous table to set_arrays(), which enables and disables only the difference. The current
 * array and last_legacy together describe what GL has enabled, so a mode switch, or the reset or
 * destruction of the current array, goes through withdraw_current() first.
 */
#include "gl/vertexarray.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/vertexarrayobject.h"

#include <algorithm>
#include <cstdint>

namespace Qor::GL {

// Defined by the rendering layer; bound meshes own the attribute state through their vertex
// array objects.
class Mesh;

namespace {

constexpr unsigned position_slot = 0;
constexpr unsigned normal_slot = 1;
constexpr unsigned color_slot = 2;
// Slots 3 to 6 are texture units 0 to 3; generic attribute i follows at slot 7 + i.
constexpr unsigned first_texcoord_slot = 3;
constexpr unsigned first_generic_slot = 7;
// Texture coordinates of units 0 to 3 have fixed-function arrays.
constexpr unsigned legacy_texcoord_end = TEXCOORD1 + 16;

// Whether the last apply() used the fixed-function arrays.
bool last_legacy = false;

bool is_legacy_slot(unsigned slot)
{
    return slot < first_generic_slot;
}

const char *pointer_at(const char *base, unsigned offset_slots)
{
    // With a buffer, base is an offset into it, not an address: no pointer arithmetic on it.
    return reinterpret_cast<const char *>(reinterpret_cast<std::uintptr_t>(base) +
                                          offset_slots * sizeof(float));
}

// Selects the client texture unit of the fixed-function texture-coordinate arrays.
class ClientUnit {
public:
    // Skips the GL call when the unit is already selected. This relies on unit 0 being active when
    // the object is created, which the destructor restores for the next user.
    void select(unsigned unit)
    {
        if (unit != selected_) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            selected_ = unit;
        }
    }
    ~ClientUnit() { select(0); }

private:
    unsigned selected_ = 0;
};

// Only meant for slots below first_generic_slot: everything after color counts as a
// texture-coordinate array, whose unit must be selected beforehand.
GLenum get_client_state(unsigned slot)
{
    switch (slot) {
    case position_slot: return GL_VERTEX_ARRAY;
    case normal_slot: return GL_NORMAL_ARRAY;
    case color_slot: return GL_COLOR_ARRAY;
    default: return GL_TEXTURE_COORD_ARRAY;
    }
}

void set_legacy_pointer(unsigned slot, unsigned component, GLsizei stride, const void *pointer)
{
    const GLint size = static_cast<GLint>(get_component_size(component));
    switch (slot) {
    case position_slot: glVertexPointer(size, GL_FLOAT, stride, pointer); break;
    case normal_slot: glNormalPointer(GL_FLOAT, stride, pointer); break;
    case color_slot:
        // size counts floats of storage, which says nothing about the channels of a color packed
        // into bytes, so their number is written out.
        if (component == COLOR4_UBYTE)
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, pointer);
        else
            glColorPointer(size, GL_FLOAT, stride, pointer);
        break;
    default: glTexCoordPointer(size, GL_FLOAT, stride, pointer); break;
    }
}

void set_generic_pointer(unsigned component, GLsizei stride, const void *pointer)
{
    const GLuint index = get_attribute_index(component);
    // GL_TRUE normalizes the bytes, so that 255 reaches the shader as 1.0, in the same range as
    // float colors.
    if (component == COLOR4_UBYTE)
        glVertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
    else
        glVertexAttribPointer(index, static_cast<GLint>(get_component_size(component)), GL_FLOAT,
                              GL_FALSE, stride, pointer);
}

} // namespace

// Builds a bit set in which bit i stands for attribute location i. Position and color at locations
// 0 and 3 give binary 1001 in generic mode, but 0 in legacy mode, where both go through
// fixed-function arrays. A null table gives 0.
std::uint64_t VertexArray::get_generic_locations(const SlotTable *table, bool legacy)
{
    std::uint64_t locations = 0;
    if (!table)
        return locations;
    for (std::size_t slot = 0; slot < table->size(); ++slot) {
        const unsigned component = (*table)[slot].component;
        if (component && !(legacy && is_legacy_slot(static_cast<unsigned>(slot))))
            locations |= std::uint64_t{1} << get_attribute_index(component);
    }
    return locations;
}

VertexArray::VertexArray(const VertexFormat &format)
{
    reset(format);
}

VertexArray::~VertexArray()
{
    // Has to happen while arrays_ still exists, since withdraw_current() reads it to know what to
    // disable.
    if (current() == this)
        withdraw_current();
    // The loop relies on forget() taking entries out of this list; it ends when none is left.
    while (!vertex_array_objects_.empty())
        vertex_array_objects_.back()->forget(*this);
}

void VertexArray::reset(const VertexFormat &format)
{
    // A current array's enabled arrays would keep pointing at the discarded data.
    if (current() == this)
        withdraw_current();
    data_.clear();
    format_ = format;
    stride_ = format.stride();
    has_standard_ = false;
    arrays_.clear();
    unsigned offset = 0;
    for (std::uint8_t code : format) {
        const unsigned slot = get_array_slot(code);
        // Slots skipped over keep component 0 and count as empty. A three-float position followed
        // by two texture coordinates of unit 0 fills slots 0 and 3 with offsets 0 and 3, leaves 1
        // and 2 empty and has a stride of 5 floats.
        if (arrays_.size() <= slot)
            arrays_.resize(slot + 1);
        arrays_[slot] = ArraySlot{code, static_cast<std::uint8_t>(offset)};
        if (code <= 63)
            has_standard_ = true;
        offset += get_component_size(code);
    }
}

// Unlike reset(), keeps the format, and with it the slot table and the stride.
void VertexArray::clear()
{
    data_.clear();
}

void VertexArray::reserve(unsigned n)
{
    data_.reserve(static_cast<std::size_t>(n) * stride_);
}

float *VertexArray::append()
{
    return append(1);
}

// Growing may move the data, so pointers from earlier append() or modify() calls are no longer
// valid. With a stride of 6, four new vertices add 24 floats, or 96 bytes.
float *VertexArray::append(unsigned count)
{
    const std::size_t start = data_.size();
    data_.resize(start + std::size_t(count) * stride_);
    update_offset();
    set_dirty();
    return data_.data() + start;
}

// The flag is set now, not when the caller writes. Write through the pointer before the next
// apply(), since a later change would go unnoticed.
float *VertexArray::modify(unsigned i)
{
    set_dirty();
    return data_.data() + static_cast<std::size_t>(i) * stride_;
}

unsigned VertexArray::get_data_size() const
{
    return static_cast<unsigned>(data_.size() * sizeof(float));
}

const void *VertexArray::get_data_pointer() const
{
    return data_.data();
}

// Maps a component code to its index in the slot table, whatever its position in the format.
// Texture unit 2 has semantic 10 and gets slot 3 + 2 = 5; generic attribute 6 gets slot 7 + 6 =
// 13.
unsigned VertexArray::get_array_slot(unsigned component)
{
    const unsigned semantic = get_component_semantic(component);
    if (semantic == 0)
        return position_slot;
    if (semantic == 2)
        return normal_slot;
    if (semantic == 3)
        return color_slot;
    if (component >= TEXCOORD1 && component < legacy_texcoord_end) {
        const unsigned unit = semantic - 8;
        if (unit > 0) {
            // A local static is constructed when control first gets here, so formats without
            // further units never ask for the extension. Should the constructor throw, the next
            // call tries again.
            static Require multitexture(ARB_multitexture);
        }
        return first_texcoord_slot + unit;
    }
    static Require vertex_shader(ARB_vertex_shader);
    return first_generic_slot + get_attribute_index(component);
}

void VertexArray::apply(bool legacy)
{
    if (format_.empty() || Bindable<Mesh>::current())
        throw invalid_operation("VertexArray::apply");
    // set_arrays() handles one mode at a time, so the old mode's arrays must be disabled before
    // the switch. Afterwards current() is null and the new array is set up in full.
    if (legacy != last_legacy)
        withdraw_current();
    if (legacy && has_standard_) {
        static Require legacy_features(QOR_legacy_features);
    } else if (!legacy) {
        static Require vertex_shader(ARB_vertex_shader);
    }

    const VertexArray *previous = current();
    // A dirty array goes on even when it is current, because its data may have moved or may still
    // need uploading.
    if (previous == this && !is_dirty())
        return;
    set_current(this);

    Buffer *buffer = get_buffer();
    const char *base;
    if (buffer) {
        // The buffer must stay bound until set_arrays() is done: the GL pointer functions record
        // the buffer bound at the time of the call and take the pointer as an offset into it.
        buffer->bind_to(ARRAY_BUFFER);
        if (is_dirty())
            update_buffer();
        base = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(get_offset()));
    } else {
        // With a buffer left bound, GL would take the client address for an offset.
        Buffer::unbind_from(ARRAY_BUFFER);
        base = reinterpret_cast<const char *>(data_.data());
    }
    // When previous is this array, both tables are the same: pointers are set again, but nothing
    // is enabled or disabled.
    set_arrays(&arrays_, previous ? &previous->arrays_ : nullptr, base,
               stride_ * static_cast<unsigned>(sizeof(float)), legacy);
    if (buffer)
        Buffer::unbind_from(ARRAY_BUFFER);
}

// With no new table, set_arrays() disables all that the current array uses, in the mode it was
// applied in.
void VertexArray::withdraw_current()
{
    if (const VertexArray *array = current())
        set_arrays(nullptr, &array->arrays_, nullptr, 0, last_legacy);
    set_current(nullptr);
}

// Walks both tables slot by slot. An entry in the new table gets its pointer set and is enabled if
// it was not before; an entry only in the old table is disabled. Either table may be null, and
// base and stride matter only with a new one.
void VertexArray::set_arrays(const SlotTable *new_table, const SlotTable *old_table,
                             const char *base, unsigned stride_bytes, bool legacy)
{
    last_legacy = legacy;
    if (!new_table && !old_table)
        return;
    const std::size_t n = std::max(new_table ? new_table->size() : 0,
                                   old_table ? old_table->size() : 0);
    const GLsizei stride = static_cast<GLsizei>(stride_bytes);
    const std::uint64_t new_locations = get_generic_locations(new_table, legacy);
    const std::uint64_t old_locations = get_generic_locations(old_table, legacy);
    ClientUnit client_unit;
    for (std::size_t s = 0; s < n; ++s) {
        const unsigned slot = static_cast<unsigned>(s);
        const ArraySlot *new_entry =
            new_table && s < new_table->size() && (*new_table)[s].component ? &(*new_table)[s]
                                                                             : nullptr;
        const ArraySlot *old_entry =
            old_table && s < old_table->size() && (*old_table)[s].component ? &(*old_table)[s]
                                                                             : nullptr;
        if (!new_entry && !old_entry)
            continue;
        const ArraySlot &entry = new_entry ? *new_entry : *old_entry;
        if (legacy && is_legacy_slot(slot)) {
            if (slot >= first_texcoord_slot)
                client_unit.select(slot - first_texcoord_slot);
            const GLenum state = get_client_state(slot);
            if (new_entry) {
                set_legacy_pointer(slot, entry.component, stride,
                                   pointer_at(base, entry.offset));
                if (!old_entry)
                    glEnableClientState(state);
            } else {
                glDisableClientState(state);
            }
        } else {
            // Slots can share a location (position and generic attribute 0, for one): the
            // location's state follows whether any slot of a table uses it.
            const GLuint index = get_attribute_index(entry.component);
            // Going from generic attribute 0 (slot 7) to a position (slot 0), slot 0 sets the
            // pointer and finds location 0 already enabled. Slot 7 then has only an old entry, but
            // the new table still uses the bit, so the location stays on.
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (new_entry) {
                set_generic_pointer(entry.component, stride, pointer_at(base, entry.offset));
                if (!(old_locations & bit))
                    glEnableVertexAttribArray(index);
            } else if (!(new_locations & bit)) {
                glDisableVertexAttribArray(index);
            }
        }
    }
}

// Registers a handler under each statement name. Names without a number appear once for each
// component count they accept, numbered ones have a single handler. The number leaves out the
// leading unit or index, so multitexcoord2 takes three arguments.
VertexArray::Loader::Loader(VertexArray &array)
    : VertexArrayBuilder(array)
{
    add("vertex", &Loader::vertex2);
    add("vertex", &Loader::vertex3);
    add("vertex", &Loader::vertex4);
    add("vertex2", &Loader::vertex2);
    add("vertex3", &Loader::vertex3);
    add("vertex4", &Loader::vertex4);
    add("normal", &Loader::normal3);
    add("normal3", &Loader::normal3);
    add("texcoord", &Loader::texcoord1);
    add("texcoord", &Loader::texcoord2);
    add("texcoord", &Loader::texcoord3);
    add("texcoord", &Loader::texcoord4);
    add("texcoord1", &Loader::texcoord1);
    add("texcoord2", &Loader::texcoord2);
    add("texcoord3", &Loader::texcoord3);
    add("texcoord4", &Loader::texcoord4);
    add("multitexcoord", &Loader::multitexcoord1);
    add("multitexcoord", &Loader::multitexcoord2);
    add("multitexcoord", &Loader::multitexcoord3);
    add("multitexcoord", &Loader::multitexcoord4);
    add("multitexcoord1", &Loader::multitexcoord1);
    add("multitexcoord2", &Loader::multitexcoord2);
    add("multitexcoord3", &Loader::multitexcoord3);
    add("multitexcoord4", &Loader::multitexcoord4);
    add("color", &Loader::color3);
    add("color", &Loader::color4);
    add("color3", &Loader::color3);
    add("color4", &Loader::color4);
    add("attrib", &Loader::attrib1);
    add("attrib", &Loader::attrib2);
    add("attrib", &Loader::attrib3);
    add("attrib", &Loader::attrib4);
    add("attrib1", &Loader::attrib1);
    add("attrib2", &Loader::attrib2);
    add("attrib3", &Loader::attrib3);
    add("attrib4", &Loader::attrib4);
    add("tangent", &Loader::tangent3);
    add("tangent3", &Loader::tangent3);
    add("binormal", &Loader::binormal3);
    add("binormal3", &Loader::binormal3);
}

} // namespace Qor::GL
