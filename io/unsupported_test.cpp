/*
 * Builds Memory, three streams over it and a BufferedFile in a TestDir, then calls descriptor
 * operations on them. refused() makes the matcher for each call. The order of declarations
 * matters: each stream goes before what it rests on, and the zlib writer still puts out its end
 * when destroyed.
 */
#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/memory.h"
#include "io/slice.h"
#include "io/testdir.h"
#include "io/zlibcompressed.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

auto refused(const char *operation)
{
    // ThrowsMessage runs the callable itself, hence the lambdas below. Another type of exception,
    // none at all or a longer text fails the check.
    return ThrowsMessage<std::logic_error>(StrEq(operation));
}

// Streams without a descriptor of their own refuse the descriptor operations, naming class and
// operation.
TEST(UnsupportedTest, OperationsThrowTheirQualifiedName)
{
    char data[4] = {};
    Memory memory(data, 4u, M_RDWR);
    Buffered buffered(memory, 8);
    Slice slice(memory, 0, 4);
    // memory allows both directions, which the constructor without a mode refuses, so the
    // direction is named here.
    ZlibCompressed compressed(memory, M_WRITE, 9);
    TestDir dir;
    BufferedFile file(dir.path("file"), M_WRITE);

    EXPECT_THAT([&] { memory.set_block(true); }, refused("Memory::set_block"));
    EXPECT_THAT([&] { memory.set_inherit(false); }, refused("Memory::set_inherit"));
    EXPECT_THAT([&] { memory.get_handle(M_READ); }, refused("Memory::get_handle"));
    EXPECT_THAT([&] { buffered.set_block(false); }, refused("Buffered::set_block"));
    EXPECT_THAT([&] { buffered.set_inherit(true); }, refused("Buffered::set_inherit"));
    EXPECT_THAT([&] { buffered.get_handle(M_WRITE); }, refused("Buffered::get_handle"));
    EXPECT_THAT([&] { slice.set_block(true); }, refused("Slice::set_block"));
    EXPECT_THAT([&] { slice.set_inherit(true); }, refused("Slice::set_inherit"));
    EXPECT_THAT([&] { slice.get_handle(M_READ); }, refused("Slice::get_handle"));
    EXPECT_THAT([&] { compressed.set_block(true); }, refused("ZlibCompressed::set_block"));
    EXPECT_THAT([&] { compressed.set_inherit(true); }, refused("ZlibCompressed::set_inherit"));
    EXPECT_THAT([&] { compressed.get_handle(M_WRITE); }, refused("ZlibCompressed::get_handle"));
    EXPECT_THAT([&] { file.set_inherit(true); }, refused("BufferedFile::set_inherit"));
    EXPECT_THAT([&] { file.get_handle(M_WRITE); }, refused("BufferedFile::get_handle"));
}

} // namespace
} // namespace Qor::IO
