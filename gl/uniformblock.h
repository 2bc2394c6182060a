#ifndef QOR_GL_UNIFORMBLOCK_H_
#define QOR_GL_UNIFORMBLOCK_H_

#include "gl/bufferable.h"
#include "gl/program.h"

#include <map>
#include <memory>
#include <vector>

namespace Qor::GL {

class BufferRange;
class Uniform;

// The values of one uniform block of a program layout. A default block refers to values by
// location and uploads them on every apply; a buffer-backed block keeps the block's memory image
// in a shared buffer and binds its range to the block's binding point.
class UniformBlock : public Bufferable {
public:
    // A default block.
    UniformBlock();
    // A buffer-backed block of size bytes, in no buffer yet (the owner chains it with
    // use_buffer).
    explicit UniformBlock(unsigned size);
    ~UniformBlock() override;

    // Default blocks only: refers to value at location, replacing an earlier reference.
    void attach(int location, const Uniform &value);
    // A default block refers to value at the member's location; a buffer-backed block writes it
    // into its image at the member's offset (std::out_of_range "UniformBlock::attach" when that
    // would reach past the image).
    void attach(const Program::UniformInfo &info, const Uniform &value);
    // index is the binding point, negative for a default block.
    void apply(int index);

    bool is_buffer_backed() const { return size_ != 0; }
    // Default blocks: the referred values by location.
    const std::map<int, const Uniform *> &get_values() const { return uniforms_; }

    unsigned get_data_size() const override { return size_; }
    const void *get_data_pointer() const override { return data_.data(); }
    unsigned get_alignment() const override;

protected:
    void location_changed() override;
    void upload_data(void *target) const override;

private:
    std::map<int, const Uniform *> uniforms_;
    unsigned size_ = 0;
    std::vector<char> data_;
    mutable std::unique_ptr<BufferRange> buf_range_;
};

} // namespace Qor::GL

#endif
