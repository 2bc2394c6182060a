/*
 * Checks how a batch stores, converts and refuses indices, without drawing. Indices go in through
 * append or through the data-file loader and are read back as plain numbers, along with the index
 * type, byte size and recorded range. The values sit at the borders of the index types, where the
 * restart value of each width is kept free.
 */
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/batch.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/testing/batchindices.h"
#include "io/memory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::indices_of;

// 254 is the last ordinary byte index, as 255 is the restart value of bytes. Adding 255 therefore
// converts all three indices to shorts, 6 bytes in all, and 65535 forces ints for the same reason.
TEST(Batch, WidensWithTheLargestIndex)
{
    Batch batch(TRIANGLES);
    batch.append(std::vector<unsigned>{10, 254});
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_BYTE);
    EXPECT_EQ(batch.get_data_size(), 2u);
    batch.append(255);
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_SHORT);
    EXPECT_EQ(batch.get_data_size(), 6u);
    EXPECT_EQ(batch.get_alignment(), 2u);
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{10, 254, 255}));
    batch.append(65535);
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_INT);
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{10, 254, 255, 65535}));
    EXPECT_EQ(batch.get_min_index(), 10u);
    EXPECT_EQ(batch.get_max_index(), 65535u);
}

// The list is appended as a whole, and its largest index alone decides the type, wherever it
// stands.
TEST(Batch, ByteBatchGoesStraightToInt)
{
    Batch batch(POINTS);
    batch.append(std::vector<unsigned>{3, 70000, 1});
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_INT);
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{3, 70000, 1}));
    EXPECT_EQ(batch.get_min_index(), 1u);
    EXPECT_TRUE(batch.is_dirty());
}

TEST(Batch, SetDataTypeConvertsWithinTheRange)
{
    Batch empty(LINES);
    EXPECT_NO_THROW(empty.set_data_type(UNSIGNED_BYTE));

    Batch batch(LINES);
    batch.append(std::vector<unsigned>{300, 7});
    EXPECT_THROW(batch.set_data_type(UNSIGNED_BYTE), invalid_operation);
    EXPECT_THROW(batch.set_data_type(FLOAT), std::invalid_argument);
    // Both refused conversions leave type and indices as they were.
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_SHORT);
    batch.set_data_type(UNSIGNED_INT);
    EXPECT_EQ(batch.get_data_size(), 8u);
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{300, 7}));
    // Narrowing is allowed as long as the largest index fits: 300 does in shorts, so two indices
    // shrink from 8 bytes to 4.
    batch.set_data_type(UNSIGNED_SHORT);
    EXPECT_EQ(batch.get_data_size(), 4u);
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{300, 7}));
}

TEST(Batch, RestartValueIsNoOrdinaryIndex)
{
    Batch batch(POINTS);
    EXPECT_THROW(batch.append(0xFFFFFFFFu), std::out_of_range);
    EXPECT_THROW(batch.append(std::vector<unsigned>{1, 0xFFFFFFFFu}), std::out_of_range);
    // A list with one bad index is refused whole, so the valid 1 before it is not stored either.
    EXPECT_EQ(batch.size(), 0u);
    batch.append(Batch::max_index_value);
    EXPECT_EQ(batch.get_index(0), Batch::max_index_value);
}

TEST(Batch, CopiesKeepTheIndices)
{
    Batch batch(TRIANGLES);
    batch.append(std::vector<unsigned>{1, 2, 3});
    const Batch copy(batch);
    EXPECT_EQ(indices_of(copy), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(copy.get_type(), TRIANGLES);
}

// Runs the text through parser and loader as a data file would be; a data_error reaches the
// caller.
void load(Batch &batch, const std::string &text)
{
    IO::Memory in(text.data(), text.size());
    DataFile::Parser parser(in, "batch");
    Batch::Loader loader(batch);
    loader.load(parser);
}

// Lists join by concatenation, which asks nothing of a GL context: none is current here.
TEST(Batch, ListsJoinWithoutAContext)
{
    for (PrimitiveType type : {POINTS, LINES, TRIANGLES, QUADS}) {
        SCOPED_TRACE(type);
        Batch batch(type);
        batch.append(std::vector<unsigned>{0, 1, 2, 3});
        Batch other(type);
        other.append(std::vector<unsigned>{4, 5, 6, 7});
        batch.append(other);
        // Two runs of four from 8 on: 8 to 11, then 12 to 15.
        batch.append_ranges(8, 4, 2);
        EXPECT_EQ(indices_of(batch),
                  (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
        EXPECT_FALSE(batch.has_restart());
    }
}

TEST(BatchLoader, AppendsIndices)
{
    Batch batch(TRIANGLE_STRIP);
    // Statements add up, and one without numbers adds nothing. 4294967294 is the largest ordinary
    // index.
    load(batch, "indices 0 1 2;\nindices 300 4294967294;\nindices;\n");
    EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{0, 1, 2, 300, 4294967294u}));
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_INT);
}

TEST(BatchLoader, RefusesIndicesNoTypeHolds)
{
    // Cut to 32 bits, -1 would become the restart value and -2 the valid index 4294967294, so the
    // sign has to be checked before converting.
    for (const char *text : {"indices 1 -1;", "indices 4294967295;", "indices 2 -2;",
                             "indices 99999999999;", "indices 1.5;"}) {
        SCOPED_TRACE(text);
        Batch batch(TRIANGLES);
        EXPECT_THROW(load(batch, text), DataFile::data_error);
        // The valid numbers ahead of a bad one must not remain in the batch.
        EXPECT_EQ(batch.size(), 0u);
    }
}

} // namespace
} // namespace Qor::GL
