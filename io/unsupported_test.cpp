#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/memory.h"
#include "io/slice.h"
#include "io/testdir.h"
#include "io/zlibcompressed.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::IO {
namespace {

// Streams without a descriptor refuse the descriptor operations, naming class and operation.
TEST(UnsupportedTest, OperationsThrowTheirQualifiedName)
{
    char data[4] = {};
    Memory memory(data, 4u, M_RDWR);
    Buffered buffered(memory, 8);
    Slice slice(memory, 0, 4);
    ZlibCompressed compressed(memory, M_WRITE, 9);
    TestDir dir;
    BufferedFile file(dir.path("file"), M_WRITE);

    struct Case {
        const char *message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Memory::set_block",
         [&] {
             memory.set_block(true);
         }},
        {"Memory::set_inherit",
         [&] {
             memory.set_inherit(false);
         }},
        {"Memory::get_handle",
         [&] {
             memory.get_handle(M_READ);
         }},
        {"Buffered::set_block",
         [&] {
             buffered.set_block(false);
         }},
        {"Buffered::set_inherit",
         [&] {
             buffered.set_inherit(true);
         }},
        {"Buffered::get_handle",
         [&] {
             buffered.get_handle(M_WRITE);
         }},
        {"Slice::set_block",
         [&] {
             slice.set_block(true);
         }},
        {"Slice::set_inherit",
         [&] {
             slice.set_inherit(true);
         }},
        {"Slice::get_handle",
         [&] {
             slice.get_handle(M_READ);
         }},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

} // namespace
} // namespace Qor::IO
