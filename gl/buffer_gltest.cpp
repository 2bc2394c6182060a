/*
 * Exercises buffers and buffer ranges against a live GL context, which must be current before the
 * tests run. Many checks compare two sources: what the classes have recorded, and what GL itself
 * reports through bound_id(), indexed() and the read-back helper. Some tests change a binding with
 * a raw GL call on purpose, which makes a skipped call visible, and then bring GL and the record
 * into step again, because both outlast the test.
 */
#include "gl/buffer.h"
#include "gl/bufferrange.h"
#include "gl/extensions/arb_pixel_buffer_object.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/utils.h"
#include "gl/testing/bufferreadback.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::read_back;

// Asks GL rather than Buffer's record, so that the two can be compared; 0 means that nothing is
// bound.
unsigned bound_id(GLenum binding)
{
    return static_cast<unsigned>(get_i(binding));
}

bool is_mapped(const Buffer &buffer)
{
    // The query works on a target, so the buffer is left bound to ARRAY_BUFFER afterwards.
    buffer.bind_to(ARRAY_BUFFER);
    GLint mapped = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &mapped);
    return mapped != 0;
}

class BufferTest : public testing::Test {
protected:
    void TearDown() override { Buffer::unbind_from(ARRAY_BUFFER); }
};

TEST_F(BufferTest, DataAndSubDataReadBack)
{
    Buffer buffer(ARRAY_BUFFER);
    EXPECT_EQ(buffer.get_size(), 0u);
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    buffer.data(bytes.size(), bytes.data());
    EXPECT_EQ(buffer.get_size(), 8u);
    const std::uint8_t patch[] = {40, 50};
    buffer.sub_data(3, 2, patch);
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{1, 2, 3, 40, 50, 6, 7, 8}));
}

// Which buffer is bound to the target before a data operation; it must be bound after it.
enum class Before { NOTHING, OTHER, ITSELF };

class BufferRestoreTest : public BufferTest, public testing::WithParamInterface<Before> {};

// Runs once for each Before value. Without direct state access, each operation binds the buffer
// and restores: NOTHING leads to an unbind, OTHER to a second bind, and ITSELF to no bind at all.
TEST_P(BufferRestoreTest, DataOperationsKeepTheBinding)
{
    Buffer buffer(ARRAY_BUFFER);
    Buffer other(ARRAY_BUFFER);
    const Buffer *expected = nullptr;
    if (GetParam() == Before::OTHER)
        expected = &other;
    else if (GetParam() == Before::ITSELF)
        expected = &buffer;
    if (expected)
        expected->bind_to(ARRAY_BUFFER);
    else
        Buffer::unbind_from(ARRAY_BUFFER);
    const unsigned expected_id = expected ? expected->get_id() : 0;

    const std::uint32_t words[] = {7, 8, 9};
    buffer.data(sizeof(words), words);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), expected_id);
    buffer.sub_data(4, 4, words);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), expected_id);
    void *mapping = buffer.map(READ_WRITE);
    ASSERT_NE(mapping, nullptr);
    // The target is restored while the buffer is still mapped, so the binding is checked before
    // unmap() as well as after it.
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), expected_id);
    EXPECT_TRUE(buffer.unmap());
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), expected_id);
    EXPECT_EQ(Buffer::current(ARRAY_BUFFER), expected);
}

std::string before_name(const testing::TestParamInfo<Before> &info)
{
    // Indexed by the enumerator's value, so the order must follow that of Before.
    static const char *const names[] = {"nothing", "other", "itself"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Bindings, BufferRestoreTest,
                         testing::Values(Before::NOTHING, Before::OTHER, Before::ITSELF),
                         before_name);

TEST_F(BufferTest, RedundantBindsMakeNoGLCall)
{
    Buffer buffer(ARRAY_BUFFER);
    buffer.bind_to(ARRAY_BUFFER);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), buffer.get_id());
    // Changed behind the class's back: a bind that it skips leaves GL as it is.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The record still names buffer, so no GL call follows and GL stays at 0.
    buffer.bind_to(ARRAY_BUFFER);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), 0u);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.get_id());
    Buffer::unbind_from(ARRAY_BUFFER);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), 0u);
    // Now the record is empty while GL has the buffer: the skipped unbind leaves its id in place.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.get_id());
    Buffer::unbind_from(ARRAY_BUFFER);
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), buffer.get_id());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(BufferTest, MapWritesAndARepeatedMapThrows)
{
    Buffer buffer(ARRAY_BUFFER);
    buffer.data(4, nullptr);
    auto *mapping = static_cast<std::uint8_t *>(buffer.map(WRITE_ONLY));
    ASSERT_NE(mapping, nullptr);
    for (std::uint8_t i = 0; i < 4; ++i)
        mapping[i] = static_cast<std::uint8_t>(i + 10);
    // GL gives no pointer for a buffer that is mapped already.
    EXPECT_THROW(buffer.map(WRITE_ONLY), invalid_operation);
    // The refused second map must leave the first mapping in force, and its four bytes must
    // survive to the read-back.
    EXPECT_TRUE(is_mapped(buffer));
    EXPECT_TRUE(buffer.unmap());
    EXPECT_FALSE(is_mapped(buffer));
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{10, 11, 12, 13}));
}

TEST_F(BufferTest, DestroyingUnbindsEveryTarget)
{
    if (!ARB_pixel_buffer_object)
        GTEST_SKIP() << "no pixel buffers";
    {
        // A buffer may be bound to targets other than the type it was created with, here to two at
        // once, and the destructor has to clear both records.
        Buffer buffer(ARRAY_BUFFER);
        buffer.bind_to(ARRAY_BUFFER);
        buffer.bind_to(PIXEL_UNPACK_BUFFER);
        EXPECT_EQ(bound_id(GL_PIXEL_UNPACK_BUFFER_BINDING), buffer.get_id());
    }
    EXPECT_EQ(bound_id(GL_ARRAY_BUFFER_BINDING), 0u);
    EXPECT_EQ(bound_id(GL_PIXEL_UNPACK_BUFFER_BINDING), 0u);
    EXPECT_EQ(Buffer::current(ARRAY_BUFFER), nullptr);
    EXPECT_EQ(Buffer::current(PIXEL_UNPACK_BUFFER), nullptr);
}

TEST_F(BufferTest, UnknownTargetHasNoSlot)
{
    // GL_TEXTURE_BUFFER is a real GL target but not one in the list that binding() searches.
    EXPECT_THROW(Buffer::binding(static_cast<BufferType>(GL_TEXTURE_BUFFER)),
                 std::invalid_argument);
}

TEST_F(BufferTest, BoundVertexArrayObjectOwnsTheElementArrayBinding)
{
    Buffer index_buffer(ELEMENT_ARRAY_BUFFER);
    Buffer other(ELEMENT_ARRAY_BUFFER);
    Buffer *owned = &index_buffer;
    // owned plays the part of a vertex array object's index buffer field. Its address is
    // registered, so current() reads whatever the field holds at that moment.
    Buffer::set_element_array_owner(&owned);
    EXPECT_NO_THROW(index_buffer.bind_to(ELEMENT_ARRAY_BUFFER));
    EXPECT_THROW(other.bind_to(ELEMENT_ARRAY_BUFFER), invalid_operation);
    EXPECT_THROW(Buffer::unbind_from(ELEMENT_ARRAY_BUFFER), invalid_operation);
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), &index_buffer);
    EXPECT_EQ(Buffer::binding(ELEMENT_ARRAY_BUFFER), nullptr);
    // Must happen before owned goes out of scope, as the static pointer would otherwise outlive
    // it.
    Buffer::set_element_array_owner(nullptr);
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), nullptr);
}

TEST_F(BufferTest, RangesLieWithinTheStorage)
{
    Buffer buffer(ARRAY_BUFFER);
    EXPECT_NO_THROW(BufferRange(buffer, 0, 0));
    EXPECT_THROW(BufferRange(buffer, 0, 1), std::out_of_range);
    buffer.data(256, nullptr);
    struct Case {
        unsigned offset, size;
        bool valid;
    };
    // With 256 bytes, 200+56 ends exactly at the end and 256+0 is an empty range there. The last
    // case wraps to 1, so a plain comparison of offset + size would accept it.
    const Case cases[] = {
        {200, 56, true},
        {200, 57, false},
        {256, 0, true},
        {257, 0, false},
        // 200 + size wraps round to 99 in 32 bits.
        {200, 0xFFFFFFFFu - 100, false},
        {0xFFFFFFFFu, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        if (c.valid)
            EXPECT_NO_THROW(buffer.create_range(c.offset, c.size));
        else
            EXPECT_THROW(buffer.create_range(c.offset, c.size), std::out_of_range);
    }
}

TEST_F(BufferTest, RangeDataWritesItsWindow)
{
    Buffer buffer(ARRAY_BUFFER);
    const std::vector<std::uint8_t> zeros(6, 0);
    buffer.data(6, zeros.data());
    const std::uint8_t bytes[] = {1, 2};
    // The range is a temporary that dies at the end of this statement; the bytes stay in the
    // buffer at indices 2 and 3.
    buffer.create_range(2, 2)->data(bytes);
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{0, 0, 1, 2, 0, 0}));
}

class UniformRangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ARB_uniform_buffer_object)
            GTEST_SKIP() << "no uniform buffers";
    }

    static unsigned indexed(GLenum name, unsigned index)
    {
        GLint value = 0;
        glGetIntegeri_v(name, index, &value);
        return static_cast<unsigned>(value);
    }
};

TEST_F(UniformRangeTest, BindsAtAnIndexUntilDestroyed)
{
    Buffer buffer(UNIFORM_BUFFER);
    const unsigned alignment = BufferRange::get_alignment();
    buffer.data(alignment + 64, nullptr);
    {
        BufferRange range(buffer, alignment, 64);
        range.bind_to(UNIFORM_BUFFER, 5);
        EXPECT_EQ(BufferRange::binding(UNIFORM_BUFFER, 5), &range);
        EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 5), buffer.get_id());
        EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_START, 5), alignment);
        EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_SIZE, 5), 64u);
        // glBindBufferRange also sets the general binding of the target, so Buffer's record has to
        // follow.
        EXPECT_EQ(Buffer::current(UNIFORM_BUFFER), &buffer);

        // Changed behind the class's back: binding again is skipped.
        glBindBufferBase(GL_UNIFORM_BUFFER, 5, 0);
        range.bind_to(UNIFORM_BUFFER, 5);
        EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 5), 0u);
        // Restores the real binding; with index 5 left at 0, the check after the scope would pass
        // without an unbind.
        glBindBufferRange(GL_UNIFORM_BUFFER, 5, buffer.get_id(), alignment, 64);
    }
    EXPECT_EQ(BufferRange::binding(UNIFORM_BUFFER, 5), nullptr);
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 5), 0u);
    EXPECT_EQ(Buffer::current(UNIFORM_BUFFER), nullptr);
}

TEST_F(UniformRangeTest, UnbindingAnEmptyIndexChangesNothing)
{
    Buffer buffer(UNIFORM_BUFFER);
    buffer.data(64, nullptr);
    // Bound by a raw call, so BufferRange has no range on record at index 3 and its unbind must
    // leave GL alone.
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, buffer.get_id());
    BufferRange::unbind_from(UNIFORM_BUFFER, 3);
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 3), buffer.get_id());
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
    // glBindBufferBase changes the general binding too; it is now 0, and the record is set to
    // match.
    Buffer::binding(UNIFORM_BUFFER) = nullptr;
}

TEST_F(UniformRangeTest, BindingChecksTargetAndIndex)
{
    const unsigned max = BufferRange::get_max_bindings();
    EXPECT_GE(max, 1u);
    EXPECT_NO_THROW(BufferRange::binding(UNIFORM_BUFFER, max - 1));
    EXPECT_THROW(BufferRange::binding(UNIFORM_BUFFER, max), std::out_of_range);
    EXPECT_THROW(BufferRange::binding(ARRAY_BUFFER, 0), std::invalid_argument);
}

} // namespace
} // namespace Qor::GL
