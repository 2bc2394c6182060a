/*
 * Checks both forms of uniform block against GL. The default block is tested with a replaced
 * upload call that records locations. The buffer-backed tests put blocks into a buffer, apply them
 * to binding points and read back the bound offset and bytes. They also check misuse, bounds, and
 * that uploads happen only when the data or the block's place has changed.
 */
#include <gtest/gtest.h>

#include "gl/uniformblock.h"

#include "gl/buffer.h"
#include "gl/bufferrange.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/program.h"
#include "gl/testing/entrypointswap.h"
#include "gl/testing/subdatacounter.h"
#include "gl/testing/testshaders.h"
#include "gl/testing/uniformbufferreadback.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::EntryPointSwap;
using Testing::read_uniform_binding;
using Testing::uniform_binding;

std::vector<int> uploaded_locations;

TEST(UniformBlock, DefaultBlockUploadsInLocationOrder)
{
    ASSERT_TRUE(ARB_shader_objects); // loads the entry points before they are replaced
    // Records the location without calling GL, so no program has to be bound.
    EntryPointSwap swap(glUniform1fv, +[](GLint location, GLsizei, const GLfloat *) {
        uploaded_locations.push_back(location);
    });
    UniformBlock block;
    UniformScalar<float> a(1), b(2), c(3);
    block.attach(7, a);
    block.attach(2, b);
    // Replaces a at location 7, so 7 turns up once in the recorded list.
    block.attach(7, c);
    Program::UniformInfo info;
    info.location = 4;
    block.attach(info, a);

    block.apply(-1);
    // Ascending order, not the order of attaching, because the block keeps its values in a
    // std::map.
    EXPECT_EQ(uploaded_locations, (std::vector<int>{2, 4, 7}));
    EXPECT_THROW(block.apply(0), invalid_operation);
    EXPECT_EQ(block.get_data_size(), 0u);
}

class BufferBacked : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running.
        if (!ARB_uniform_buffer_object)
            GTEST_SKIP() << "no uniform buffers";
    }
};

TEST_F(BufferBacked, Misuse)
{
    EXPECT_THROW(UniformBlock(0), std::invalid_argument);
    UniformBlock block(16);
    UniformScalar<int> value(1);
    EXPECT_THROW(block.attach(0, value), invalid_operation);
    // The index is valid for this kind of block; it fails because there is no buffer to upload to.
    EXPECT_THROW(block.apply(1), invalid_operation); // in no buffer
    Buffer buffer(UNIFORM_BUFFER);
    block.use_buffer(&buffer);
    EXPECT_THROW(block.apply(-1), invalid_operation);
}

TEST_F(BufferBacked, WritesAreBoundedByTheImage)
{
    Buffer buffer(UNIFORM_BUFFER);
    UniformBlock block(32);
    block.use_buffer(&buffer);
    const float v[] = {1, 2, 3, 4};
    UniformVector<float, 4> vec(v);
    Program::UniformInfo info;
    info.array_size = 1;
    // The last place where 16 bytes fit into 32.
    info.location = 16;
    block.attach(info, vec);
    // Needs bytes 20 to 36, so it overlaps the end by 4.
    info.location = 20;
    EXPECT_THROW(block.attach(info, vec), std::out_of_range);
    // Starts beyond the image, where size minus location would wrap round to a huge unsigned
    // number if it were not ruled out first.
    info.location = 40;
    EXPECT_THROW(block.attach(info, vec), std::out_of_range);
    info.location = -4;
    EXPECT_THROW(block.attach(info, vec), std::out_of_range);

    block.apply(3);
    const std::vector<std::uint8_t> bytes = read_uniform_binding(3);
    ASSERT_EQ(bytes.size(), 32u);
    // The refused writes must leave no trace, and the bytes before the member keep their initial
    // zeros.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
              std::vector<std::uint8_t>(16, 0));
    // The fourth float of the vector lies at 16 + 3 x 4 = 28.
    EXPECT_EQ(Testing::value_at<float>(bytes, 28), 4.0f);
}

TEST_F(BufferBacked, UploadsOnlyWhenDirtyAndMovesWithTheChain)
{
    Buffer buffer(UNIFORM_BUFFER);
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<UniformBlock>(16);
    UniformBlock second(16);
    first->use_buffer(&buffer);
    second.use_buffer(&buffer, first.get());
    UniformScalar<float> value(5);
    Program::UniformInfo info;
    info.location = 0;
    info.array_size = 1;
    second.attach(info, value);

    second.apply(2);
    const unsigned alignment = BufferRange::get_alignment();
    // Rounds the end of the first block up to the alignment: with an alignment of 256 the second
    // block starts at (16 + 255) / 256 * 256 = 256.
    EXPECT_EQ(uniform_binding(2).offset, (16 + alignment - 1) / alignment * alignment);
    EXPECT_EQ(Testing::value_at<float>(read_uniform_binding(2), 0), 5.0f);

    // Clean: only the range is bound.
    Testing::SubDataCounter writes;
    // Another binding point, to show that a clean block is still bound where it is asked for.
    second.apply(4);
    EXPECT_EQ(writes.get_count(), 0);
    EXPECT_EQ(uniform_binding(4).offset, uniform_binding(2).offset);

    // The block before it leaves the chain: the next apply uploads at the new offset.
    first.reset();
    // The value has not changed since the last upload; the move alone calls for this one.
    second.apply(2);
    EXPECT_EQ(writes.get_count(), 1);
    EXPECT_EQ(uniform_binding(2).offset, 0u);
    EXPECT_EQ(Testing::value_at<float>(read_uniform_binding(2), 0), 5.0f);
}

TEST_F(BufferBacked, NewBlockReadsBackZeros)
{
    Buffer buffer(UNIFORM_BUFFER);
    UniformBlock block(48);
    block.use_buffer(&buffer);
    // Nothing was attached, yet the first apply has to upload the image, since the block has no
    // range yet.
    block.apply(1);
    EXPECT_EQ(read_uniform_binding(1), std::vector<std::uint8_t>(48, 0));
}

} // namespace
} // namespace Qor::GL
