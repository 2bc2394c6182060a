#include "datafile/packsource.h"
#include "datafile/packwriter.h"
#include "datafile/testitems.h"
#include "io/memory.h"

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

} // namespace
} // namespace Qor::DataFile
