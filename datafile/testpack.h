#ifndef QOR_DATAFILE_TESTPACK_H_
#define QOR_DATAFILE_TESTPACK_H_

// Pack files of given files and index statements, for the tests.

#include "datafile/packwriter.h"

#include <string>
#include <vector>

namespace Qor::DataFile::Test {

struct PackedFile {
    std::string name;
    std::string content;
    // Further statements of the file, such as objects.
    std::string statements = "";
};

// A pack of files placed one after another in its data area, which starts right after the
// index; extra goes into the index after the file statements.
inline std::string make_pack(const std::vector<PackedFile> &files, const std::string &extra = "")
{
    PackWriter writer;
    for (const PackedFile &file : files)
        writer.add_file(file.name, file.content, file.statements);
    writer.add_statements(extra);
    return writer.write();
}

} // namespace Qor::DataFile::Test

#endif
