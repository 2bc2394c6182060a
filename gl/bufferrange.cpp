/*
 * Binds windows of buffers to indexed uniform-buffer binding points and records which range each
 * index holds, so repeating a bind makes no GL call. bind_to and unbind_from go through binding(),
 * which checks target and index and grows the record first. The record is shared by all ranges and
 * has to change together with GL's state and Buffer's own binding record.
 */
#include "gl/bufferrange.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/utils.h"

#include <stdexcept>
#include <vector>

namespace Qor::GL {

namespace {

std::vector<const BufferRange *> &bound_ranges()
{
    static std::vector<const BufferRange *> ranges;
    return ranges;
}

// The entry for index must exist already. glBindBufferBase also resets the target's general
// binding, hence the change to Buffer's record.
void clear_binding(BufferType target, unsigned index)
{
    bound_ranges()[index] = nullptr;
    Buffer::binding(target) = nullptr;
    glBindBufferBase(target, index, 0);
}

} // namespace

BufferRange::BufferRange(Buffer &buffer, unsigned offset, unsigned size)
    : buffer_(&buffer)
    , offset_(offset)
    , size_(size)
{
    // Compared without forming offset + size, which can wrap round.
    if (offset > buffer.get_size() || size > buffer.get_size() - offset)
        throw std::out_of_range("BufferRange::BufferRange");
}

BufferRange::~BufferRange()
{
    // Without this sweep the record would keep pointers to a destroyed range.
    std::vector<const BufferRange *> &ranges = bound_ranges();
    for (unsigned i = 0; i < ranges.size(); ++i) {
        if (ranges[i] == this)
            clear_binding(UNIFORM_BUFFER, i);
    }
}

void BufferRange::data(const void *data)
{
    buffer_->sub_data(offset_, size_, data);
}

void BufferRange::bind_to(BufferType target, unsigned index) const
{
    if (target != buffer_->get_type())
        Buffer::require_target(target);
    const BufferRange *&entry = binding(target, index);
    if (entry == this)
        return;
    entry = this;
    Buffer::binding(target) = buffer_;
    glBindBufferRange(target, index, buffer_->get_id(), offset_, size_);
}

void BufferRange::unbind_from(BufferType target, unsigned index)
{
    // The call also creates the entry that clear_binding indexes.
    if (!binding(target, index))
        return;
    clear_binding(target, index);
}

const BufferRange *&BufferRange::binding(BufferType target, unsigned index)
{
    if (target != UNIFORM_BUFFER)
        throw std::invalid_argument("BufferRange::binding");
    if (index >= get_max_bindings())
        throw std::out_of_range("BufferRange::binding");
    std::vector<const BufferRange *> &ranges = bound_ranges();
    // Index 5 on an empty record makes six entries. Growing may move the storage, so references
    // returned earlier may not survive.
    if (ranges.size() <= index)
        ranges.resize(index + 1, nullptr);
    return ranges[index];
}

unsigned BufferRange::get_max_bindings()
{
    static const unsigned max_bindings = get_i(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    return max_bindings;
}

unsigned BufferRange::get_alignment()
{
    static const unsigned alignment = get_i(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    return alignment;
}

} // namespace Qor::GL
