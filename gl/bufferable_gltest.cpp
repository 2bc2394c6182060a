/*
 * Checks the chain bookkeeping and the uploads of buffer members against a live GL context. Blob
 * supplies members with a known byte value, size and alignment, so an expected read-back shows
 * which member wrote which byte, and its move counter shows when location_changed() ran. The tests
 * compare offsets, dirty flags and neighbours after inserting, resizing and destroying, and the
 * buffer's contents after direct and mapped writes.
 */
#include "gl/buffer.h"
#include "gl/bufferable.h"
#include "gl/extensions/utils.h"
#include "gl/testing/bufferreadback.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::read_back;

// Bytes of one value with a chosen alignment; counts moves.
class Blob : public Bufferable {
public:
    Blob(unsigned size, std::uint8_t value, unsigned alignment = 1)
        : bytes_(size, value)
        , alignment_(alignment)
    {}

    void resize(unsigned size, std::uint8_t value)
    {
        bytes_.assign(size, value);
        // update_offset() flags only members whose offset changes, and growing does not move the
        // member itself.
        set_dirty();
        update_offset();
    }

    unsigned get_data_size() const override { return bytes_.size(); }
    const void *get_data_pointer() const override { return bytes_.data(); }
    unsigned get_alignment() const override { return alignment_; }

    int moves = 0;

private:
    void location_changed() override { ++moves; }

    std::vector<std::uint8_t> bytes_;
    unsigned alignment_;
};

std::vector<unsigned> offsets(std::initializer_list<const Blob *> blobs)
{
    std::vector<unsigned> result;
    for (const Blob *b : blobs)
        result.push_back(b->get_offset());
    return result;
}

TEST(Bufferable, ChainOffsetsFollowSizesAndAlignments)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(6, 1), c(8, 3, 2);
    auto b = std::make_unique<Blob>(10, 2, 4);
    a.use_buffer(&buffer);
    b->use_buffer(&buffer, &a);
    c.use_buffer(&buffer, b.get());
    // a ends at 6, rounded up to 8 for b's alignment of 4; b ends at 18, which already suits c.
    EXPECT_EQ(offsets({&a, b.get(), &c}), (std::vector<unsigned>{0, 8, 18}));

    // Both are made clean so that the dirty flags seen later can only come from being moved.
    b->update_buffer();
    c.update_buffer();
    b->moves = c.moves = 0;
    a.resize(9, 1);
    // a now ends at 9: b goes to 12 and c to 12 + 10 = 22.
    EXPECT_EQ(offsets({&a, b.get(), &c}), (std::vector<unsigned>{0, 12, 22}));
    EXPECT_TRUE(b->is_dirty());
    EXPECT_TRUE(c.is_dirty());
    EXPECT_EQ(b->moves, 1);
    EXPECT_EQ(c.moves, 1);

    b.reset();
    EXPECT_EQ(a.get_next(), &c);
    EXPECT_EQ(c.get_prev(), &a);
    EXPECT_EQ(c.get_offset(), 10u);
}

TEST(Bufferable, InsertsBetweenNeighbours)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(2, 1), b(3, 2), c(4, 3);
    a.use_buffer(&buffer);
    c.use_buffer(&buffer, &a);
    // Takes the place between a and c, which moves c from 2 to 5.
    b.use_buffer(&buffer, &a);
    EXPECT_EQ(a.get_next(), &b);
    EXPECT_EQ(b.get_next(), &c);
    EXPECT_EQ(c.get_prev(), &b);
    EXPECT_EQ(offsets({&a, &b, &c}), (std::vector<unsigned>{0, 2, 5}));
    b.use_buffer(nullptr);
    EXPECT_EQ(b.get_buffer(), nullptr);
    EXPECT_EQ(a.get_next(), &c);
    EXPECT_EQ(c.get_offset(), 2u);
}

TEST(Bufferable, PredecessorInAnotherBufferIsRefused)
{
    Buffer first(ARRAY_BUFFER), second(ARRAY_BUFFER);
    Blob a(4, 1), b(4, 2), c(4, 3);
    a.use_buffer(&first);
    b.use_buffer(&first, &a);
    c.use_buffer(&second);
    // a lies in first, so it cannot precede a member of second. The check comes before any change,
    // and b keeps its place.
    EXPECT_THROW(b.use_buffer(&second, &a), std::invalid_argument);
    EXPECT_EQ(b.get_buffer(), &first);
    EXPECT_EQ(b.get_prev(), &a);
    EXPECT_EQ(b.get_offset(), 4u);
}

TEST(Bufferable, UpdateGrowsTheBufferAndRewritesCleanMembers)
{
    Buffer buffer(ARRAY_BUFFER);
    Buffer other(ARRAY_BUFFER);
    other.bind_to(ARRAY_BUFFER);
    Blob a(2, 1), b(3, 2, 2), c(1, 3);
    a.use_buffer(&buffer);
    b.use_buffer(&buffer, &a);
    c.use_buffer(&buffer, &b);
    // Allocates for the whole chain at once: b is aligned to 2 and ends at 5, c ends at 6. Only
    // a's bytes are written yet.
    a.update_buffer();
    EXPECT_EQ(buffer.get_size(), 6u);
    b.update_buffer();
    c.update_buffer();
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{1, 1, 2, 2, 2, 3}));

    c.resize(3, 4);
    // c now ends at 8, so the storage is replaced; a and b are clean and have to be written again
    // for their bytes to survive.
    c.update_buffer();
    EXPECT_EQ(buffer.get_size(), 8u);
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{1, 1, 2, 2, 2, 4, 4, 4}));
    EXPECT_FALSE(c.is_dirty());
    EXPECT_EQ(static_cast<unsigned>(get_i(GL_ARRAY_BUFFER_BINDING)), other.get_id());
    Buffer::unbind_from(ARRAY_BUFFER);
}

TEST(Bufferable, UpdateLeavesDirtyNeighboursToThemselves)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(2, 1), b(2, 2);
    a.use_buffer(&buffer);
    b.use_buffer(&buffer, &a);
    // Allocates all 4 bytes but writes only b's two; a keeps its flag and writes its own later
    // without another allocation.
    b.update_buffer();
    EXPECT_TRUE(a.is_dirty());
    a.update_buffer();
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{1, 1, 2, 2}));
}

TEST(Bufferable, UpdateNeedsABuffer)
{
    Blob a(2, 1);
    EXPECT_THROW(a.update_buffer(), std::logic_error);
}

TEST(Bufferable, DestroyedBufferTakesItsMembersOut)
{
    Blob first(4, 1), second(4, 2), third(4, 3);
    Buffer other(ARRAY_BUFFER);
    third.use_buffer(&other);
    {
        Buffer buffer(ARRAY_BUFFER);
        first.use_buffer(&buffer);
        second.use_buffer(&buffer, &first);
        // Moved within its buffer, it is still taken out once.
        second.use_buffer(&buffer, &first);
        second.update_buffer();
        first.moves = 0;
    }
    // Also at offset 0, what pointed into the buffer must be dropped.
    EXPECT_EQ(first.moves, 1);
    for (const Blob *b : {&first, &second}) {
        EXPECT_EQ(b->get_buffer(), nullptr);
        EXPECT_EQ(b->get_prev(), nullptr);
        EXPECT_EQ(b->get_next(), nullptr);
    }
    EXPECT_EQ(second.get_offset(), 0u);
    EXPECT_THROW(second.update_buffer(), std::logic_error);
    EXPECT_EQ(third.get_buffer(), &other);
}

TEST(Bufferable, CleanMemberMakesNoUpdater)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(2, 1);
    a.use_buffer(&buffer);
    a.update_buffer();
    EXPECT_EQ(a.create_async_updater(), nullptr);
}

TEST(Bufferable, UpdaterFilledOnAnotherThread)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(4, 1), empty(0, 9), b(2, 2, 2), c(2, 3, 2);
    a.use_buffer(&buffer);
    empty.use_buffer(&buffer, &a);
    b.use_buffer(&buffer, &empty);
    c.use_buffer(&buffer, &b);
    // a fills bytes 0 to 3, empty takes no room, b ends at 6 and c at 8.
    b.update_buffer();
    ASSERT_EQ(buffer.get_size(), 8u);

    std::unique_ptr<Bufferable::AsyncUpdater> updater = b.create_async_updater();
    // b itself is clean, which is enough for null although a and c are still dirty.
    EXPECT_EQ(updater, nullptr);
    b.resize(4, 5);
    updater = b.create_async_updater();
    ASSERT_NE(updater, nullptr);
    // b grew to 4 bytes, c moved from 6 to 8 and the chain ends at 10.
    EXPECT_EQ(buffer.get_size(), 10u);
    // This step only copies memory and so needs no GL context; the join finishes it before the
    // buffer is unmapped.
    std::thread([&updater] { updater->upload_data(); }).join();
    updater.reset();

    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{1, 1, 1, 1, 5, 5, 5, 5, 3, 3}));
    EXPECT_FALSE(a.is_dirty());
    EXPECT_FALSE(empty.is_dirty());
    EXPECT_FALSE(c.is_dirty());
}

// The updater maps the whole buffer, so it must fit members after this one that grew.
TEST(Bufferable, UpdaterGrowsTheBufferForLaterMembers)
{
    Buffer buffer(ARRAY_BUFFER);
    Blob a(2, 1), b(2, 2);
    a.use_buffer(&buffer);
    b.use_buffer(&buffer, &a);
    a.update_buffer();
    b.update_buffer();
    ASSERT_EQ(buffer.get_size(), 4u);

    b.resize(4, 5);
    // Same size, new value: a still fits the old 4 bytes, while b now ends at 6.
    a.resize(2, 7);
    std::unique_ptr<Bufferable::AsyncUpdater> updater = a.create_async_updater();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(buffer.get_size(), 6u);
    updater->upload_data();
    updater.reset();
    if (b.is_dirty())
        b.update_buffer();
    EXPECT_EQ(read_back(buffer), (std::vector<std::uint8_t>{7, 7, 5, 5, 5, 5}));
}

} // namespace
} // namespace Qor::GL
