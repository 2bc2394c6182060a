/*
 * Checks how uniform values lay themselves out in a uniform block's memory, without needing GL.
 * The layout test stores each value into an image filled with a marker byte and compares the bytes
 * that changed with the expected ranges, then compares the stated store size with the end of those
 * ranges. Further tests check the order of the stored numbers and that clones own their data.
 */
#include "gl/uniformarray.h"
#include "gl/uniformmatrix.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace Qor::GL {
namespace {

// No value stored by the layout test may contain this byte, or a written byte would pass for an
// untouched one.
constexpr unsigned char untouched = 0xAB;

// Stores value into an image of `size` untouched bytes at `offset`; which bytes changed.
std::vector<bool> written_bytes(const Uniform &value, const Program::UniformInfo &info,
                                unsigned offset, unsigned size)
{
    std::vector<unsigned char> image(size, untouched);
    value.store(info, image.data() + offset);
    std::vector<bool> written(size);
    for (unsigned i = 0; i < size; ++i)
        written[i] = image[i] != untouched;
    return written;
}

// Byte ranges [begin, end) that must have been written, the rest left alone.
std::vector<bool> ranges(unsigned size, std::initializer_list<std::pair<unsigned, unsigned>> r)
{
    std::vector<bool> out(size);
    for (auto [begin, end] : r)
        for (unsigned i = begin; i < end; ++i)
            out[i] = true;
    return out;
}

// Describes a block member by its layout alone. A stride of 0 stands for a member that is no array
// or no matrix; the member's position is passed separately, since store gets a pointer that
// already includes it.
Program::UniformInfo member(unsigned array_size, unsigned array_stride, unsigned matrix_stride)
{
    Program::UniformInfo info;
    info.array_size = array_size;
    info.array_stride = array_stride;
    info.matrix_stride = matrix_stride;
    return info;
}

// Gives 1, 2, 3 and so on, so that a stored number tells its place in the source.
std::vector<float> sequence(unsigned n)
{
    std::vector<float> values(n);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

struct StoreCase {
    const char *what;
    std::shared_ptr<Uniform> value;
    Program::UniformInfo info;
    // Where the member starts in the image; the ranges in expected count from the image's start,
    // not from here.
    unsigned offset;
    std::vector<bool> expected;
};

TEST(Uniform, StoreLayouts)
{
    const std::vector<float> f = sequence(64);
    const std::vector<int> i(16, 7);
    // In the clipped case the array has 4 floats but the member declares 2, so elements 0 and 1
    // land at bytes 0 and 16, and the store size is 16 + 4 = 20. For the mat3 the last column
    // starts at 32 and takes 12 bytes, which gives 44.
    const StoreCase cases[] = {
        {"int", std::make_shared<UniformScalar<int>>(5), member(1, 0, 0), 4,
         ranges(12, {{4, 8}})},
        {"vec3 keeps the 4 bytes after it", std::make_shared<UniformVector<float, 3>>(f.data()),
         member(1, 0, 0), 0, ranges(16, {{0, 12}})},
        {"ivec2", std::make_shared<UniformVector<int, 2>>(i.data()), member(1, 0, 0), 0,
         ranges(12, {{0, 8}})},
        {"mat3 with matrix stride 16",
         std::make_shared<UniformMatrix<float, 3, 3>>(f.data()), member(1, 0, 16), 0,
         ranges(48, {{0, 12}, {16, 28}, {32, 44}})},
        {"mat2 with matrix stride 16",
         std::make_shared<UniformMatrix<float, 2, 2>>(f.data()), member(1, 0, 16), 0,
         ranges(32, {{0, 8}, {16, 24}})},
        {"two mat4 fill 128 bytes",
         std::make_shared<UniformArray<UniformMatrix<float, 4, 4>>>(2, f.data()),
         member(2, 64, 16), 0, ranges(132, {{0, 128}})},
        {"vec3 array leaves the rest of each stride",
         std::make_shared<UniformArray<UniformVector<float, 3>>>(2, f.data()), member(2, 16, 0),
         0, ranges(32, {{0, 12}, {16, 28}})},
        {"array clipped to the declared size",
         std::make_shared<UniformArray<UniformScalar<float>>>(4, f.data()), member(2, 16, 0), 0,
         ranges(64, {{0, 4}, {16, 20}})},
        {"array into a plain member writes one element",
         std::make_shared<UniformArray<UniformVector<float, 4>>>(3, f.data()), member(1, 0, 0),
         0, ranges(48, {{0, 16}})},
        {"empty array", std::make_shared<UniformArray<UniformScalar<int>>>(0, i.data()),
         member(4, 16, 0), 0, ranges(16, {})},
    };
    for (const StoreCase &c : cases) {
        const unsigned size = static_cast<unsigned>(c.expected.size());
        EXPECT_EQ(written_bytes(*c.value, c.info, c.offset, size), c.expected) << c.what;
        // The stated footprint ends at the last byte written.
        unsigned last = 0;
        // Counted from the member, not from the image: the int at offset 4 ends at byte 8, so its
        // size is 4. With nothing expected, last stays 0, as the empty array needs.
        for (unsigned b = 0; b < size; ++b)
            if (c.expected[b])
                last = b + 1 - c.offset;
        EXPECT_EQ(c.value->get_store_size(c.info), last) << c.what;
    }
}

TEST(Uniform, StoredValuesInOrder)
{
    const std::vector<float> f = sequence(9);
    UniformMatrix<float, 3, 3> matrix(f.data());
    std::vector<float> image(12, 0.0f);
    matrix.store(member(1, 0, 16), image.data());
    // A matrix stride of 16 bytes is 4 floats, so each column's three numbers are followed by one
    // that keeps its 0.
    EXPECT_EQ(image, (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));

    // The temporary vector lives until the end of this statement, which is enough because the
    // array copies the values.
    UniformArray<UniformVector<int, 2>> array(2, std::vector<int>{1, 2, 3, 4}.data());
    std::vector<int> ints(8, 0);
    array.store(member(2, 16, 0), ints.data());
    // The array stride of 16 bytes is 4 ints, so element 1 starts at index 4 and the two ints
    // before it are padding.
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 0, 0, 3, 4, 0, 0}));
}

TEST(Uniform, ClonesAreIndependent)
{
    const std::vector<float> f = sequence(8);
    auto array = std::make_unique<UniformArray<UniformVector<float, 4>>>(2, f.data());
    std::unique_ptr<Uniform> clone(array->clone());
    // The original goes before the clone is read, so the clone cannot pass by pointing into its
    // storage.
    array.reset();
    // The cast yields null unless the clone kept the exact array type.
    auto *copy = dynamic_cast<UniformArray<UniformVector<float, 4>> *>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_EQ(std::vector<float>(copy->get_values(), copy->get_values() + 8), f);

    UniformScalar<int> scalar(3);
    std::unique_ptr<Uniform> scalar_clone(scalar.clone());
    EXPECT_EQ(dynamic_cast<UniformScalar<int> &>(*scalar_clone).get_value(), 3);
}

} // namespace
} // namespace Qor::GL
