/*
 * Checks that read_fully gathers short reads until the buffer is full or the data ends.
 */
#include "io/readfully.h"

#include "io/teststream.h"

#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

TEST(ReadFully, CollectsPiecesUntilFullOrEnd)
{
    TestStream stream("0123456789");
    stream.max_read = 3;
    char buffer[8] = {};
    EXPECT_EQ(read_fully(stream, buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    // Eight bytes at no more than 3 a read: 3, 3 and 2.
    EXPECT_EQ(stream.reads, 3u);

    EXPECT_EQ(read_fully(stream, buffer, 8), 2u); // the end comes first
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(read_fully(stream, buffer, 8), 0u);
    EXPECT_EQ(read_fully(stream, buffer, 0), 0u);
}

} // namespace
} // namespace Qor::IO
