#include "datafile/packsource.h"
#include "datafile/packwriter.h"
#include "datafile/testitems.h"
#include "io/memory.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

// Names of growing length move the index across the length where base_offset gains a digit
// (1000); every file must still read back from the data area right behind the index.
TEST(PackWriter, FilesReadBackWhateverTheIndexLength)
{
    const std::string odd = "quote\" back\\slash \xc3\xa4 ";
    for (std::size_t padding = 0; padding < 1000; ++padding) {
        const std::string name = odd + std::string(padding, 'x');
        PackWriter writer;
        writer.add_file(name, "first\n");
        writer.add_file("empty", "");
        writer.add_file("last", std::string("\0last", 5));
        const std::string pack = writer.write();

        const std::string end = "__end;\n";
        EXPECT_EQ(pack.substr(pack.find(end) + end.size()), std::string("first\n\0last", 11));
        IO::Memory io(pack.data(), pack.size());
        PackSource source;
        source.add_pack_io(io, "mem");
        EXPECT_EQ(DataFile::Test::read_all(source.open(name)), "first\n") << padding;
        EXPECT_EQ(DataFile::Test::read_all(source.open("empty")), "") << padding;
        EXPECT_EQ(DataFile::Test::read_all(source.open("last")), std::string("\0last", 5)) << padding;
    }
}

// Files written by the caller behind an index of reserved length read back as those added whole,
// whatever the sizes of their slices turn out to be.
TEST(PackWriter, SlicesBehindAReservedIndexReadBack)
{
    for (const std::string &content : {std::string(), std::string(12345, 'x')}) {
        PackWriter writer;
        writer.add_slice("first", 0, "object \"a\" \"camera\";");
        writer.add_slice("second", 0);
        const std::size_t bound = writer.index_bound();

        PackWriter sized;
        sized.add_slice("first", content.size(), "object \"a\" \"camera\";");
        sized.add_slice("second", 4);
        const std::string index = sized.write_index(bound);
        ASSERT_EQ(index.size(), bound);
        const std::string pack = index + content + "last";
        IO::Memory io(pack.data(), pack.size());
        PackSource source;
        source.add_pack_io(io, "mem");
        EXPECT_EQ(DataFile::Test::read_all(source.open("first")), content);
        EXPECT_EQ(DataFile::Test::read_all(source.open("second")), "last");
    }
    PackWriter writer;
    writer.add_slice("name", 1);
    EXPECT_THROW(writer.write_index(10), std::length_error);
}

} // namespace
} // namespace Qor::DataFile
