/*
 * Checks that write_all splits large texts, goes on after short writes and stops when the stream
 * takes nothing, and that print sends its formatted text the same way. CountingSink never looks at
 * the bytes, so LargeRegion can offer gibibytes of address space without using the memory.
 */
#include "io/print.h"

#include "io/teststream.h"

#include <cstdint>
#include <vector>

#include <sys/mman.h>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// Takes every write whole without looking at the bytes, and remembers the sizes.
class CountingSink : public Base {
public:
    std::vector<unsigned> writes;
    // Takes nothing from this write on.
    std::size_t full_after = SIZE_MAX;

    CountingSink() { set_mode(M_WRITE); }
    void set_block(bool) override {}
    void set_inherit(bool) override {}
    const Handle &get_handle(Mode) override { throw std::logic_error("CountingSink"); }

protected:
    unsigned do_write(const char *, unsigned size) override
    {
        // Refused writes are not recorded, so once the count reaches full_after it stays there and
        // later writes are refused too.
        if (writes.size() >= full_after)
            return 0;
        writes.push_back(size);
        return size;
    }
    unsigned do_read(char *, unsigned) override { return 0; }
};

// Address space for a text larger than 4 GiB; its pages are never touched.
class LargeRegion {
public:
    explicit LargeRegion(std::size_t size)
        : size_(size)
        , data_(mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {}
    ~LargeRegion()
    {
        if (data_ != MAP_FAILED)
            munmap(data_, size_);
    }
    const char *data() const { return data_ == MAP_FAILED ? nullptr : static_cast<char *>(data_); }

private:
    std::size_t size_;
    void *data_;
};

TEST(WriteAllTest, WritesTextsBeyondFourGibibytesWhole)
{
    // Cut to 32 bits, this size would be 1 GiB and 7 bytes.
    const std::size_t size = (std::size_t(5) << 30) + 7;
    LargeRegion region(size);
    ASSERT_NE(region.data(), nullptr);
    CountingSink sink;
    EXPECT_EQ(write_all(sink, region.data(), size), size);
    std::size_t total = 0;
    for (unsigned n : sink.writes)
        total += n;
    EXPECT_EQ(total, size);
    // Five pieces of 1 GiB and one of 7 bytes.
    EXPECT_EQ(sink.writes.size(), 6u);
}

TEST(WriteAllTest, GoesOnAfterShortWritesAndStopsWhenNothingIsTaken)
{
    TestStream stream;
    stream.max_write = 3;
    print(stream, "%s and %d\n", "a short text", 42);
    EXPECT_EQ(stream.data, "a short text and 42\n");
    // The text has 20 bytes: six writes of 3 and one of 2.
    EXPECT_EQ(stream.writes, 7u);

    CountingSink full;
    full.full_after = 0;
    EXPECT_EQ(write_all(full, "abc", 3), 0u);
    // With size 0 the loop does not start, so the null pointer is not passed on.
    EXPECT_EQ(write_all(full, nullptr, 0), 0u);
}

} // namespace
} // namespace Qor::IO
