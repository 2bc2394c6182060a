/*
 * Holds the values of one uniform block in one of two forms, chosen by the constructor. A default
 * block keeps pointers to values and uploads them one by one on each apply. A buffer-backed block
 * writes values into a memory image when they are attached; apply then uploads the image if it is
 * dirty or has no range yet, and binds the range.
 */
#include "gl/uniformblock.h"

#include "gl/buffer.h"
#include "gl/bufferrange.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/require.h"
#include "gl/uniform.h"

#include <cstring>
#include <stdexcept>

namespace Qor::GL {

UniformBlock::UniformBlock()
{
    static Require shader_objects(ARB_shader_objects);
}

UniformBlock::UniformBlock(unsigned size)
{
    static Require uniform_buffers(ARB_uniform_buffer_object);
    if (size == 0)
        throw std::invalid_argument("UniformBlock::UniformBlock");
    size_ = size;
    // Members that are never attached are uploaded as zeros.
    data_.assign(size, 0);
}

UniformBlock::~UniformBlock() = default;

unsigned UniformBlock::get_alignment() const
{
    return BufferRange::get_alignment();
}

void UniformBlock::attach(int location, const Uniform &value)
{
    if (is_buffer_backed())
        throw invalid_operation("UniformBlock::attach");
    // Keeps a pointer, so the value must stay alive for as long as apply may be called with it
    // attached.
    uniforms_[location] = &value;
}

void UniformBlock::attach(const Program::UniformInfo &info, const Uniform &value)
{
    if (!is_buffer_backed()) {
        uniforms_[info.location] = &value;
        return;
    }
    // With size_ 32, a 16-byte value fits at 16 but not at 20, where 12 bytes are left. The
    // location is checked first, because the unsigned subtraction would wrap for one beyond size_.
    if (info.location < 0 || static_cast<unsigned>(info.location) > size_ ||
        value.get_store_size(info) > size_ - static_cast<unsigned>(info.location))
        throw std::out_of_range("UniformBlock::attach");
    value.store(info, data_.data() + info.location);
    set_dirty();
}

void UniformBlock::apply(int index)
{
    if (is_buffer_backed() != (index >= 0))
        throw invalid_operation("UniformBlock::apply");
    if (!is_buffer_backed()) {
        for (const auto &[location, value] : uniforms_)
            value->apply(location);
        return;
    }
    if (!get_buffer())
        throw invalid_operation("UniformBlock::apply");
    if (is_dirty() || !buf_range_)
        update_buffer();
    buf_range_->bind_to(UNIFORM_BUFFER, static_cast<unsigned>(index));
}

void UniformBlock::location_changed()
{
    // The range holds the old offset; without it the next apply uploads again, even when the data
    // is clean.
    buf_range_.reset();
}

void UniformBlock::upload_data(void *target) const
{
    if (!buf_range_)
        buf_range_ = std::make_unique<BufferRange>(*get_buffer(), get_offset(), size_);
    if (!target)
        buf_range_->data(data_.data());
    else
        std::memcpy(target, data_.data(), size_);
}

} // namespace Qor::GL
