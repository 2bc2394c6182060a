#ifndef QOR_DATAFILE_TESTPACK_H_
#define QOR_DATAFILE_TESTPACK_H_

// Pack files written in the text form of the index, for the tests.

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
    std::string statements;
    std::string data;
    for (const PackedFile &file : files) {
        statements += "file \"" + file.name + "\" { slice " + std::to_string(data.size()) + " " +
                      std::to_string(file.content.size()) + "; " + file.statements + " };\n";
        data += file.content;
    }
    // The base offset's own digits move the data: repeat until the index length settles.
    std::string index;
    std::size_t base = 0;
    while (true) {
        index = "base_offset " + std::to_string(base) + ";\n" + statements + extra + "__end;\n";
        if (index.size() == base)
            break;
        base = index.size();
    }
    return index + data;
}

} // namespace Qor::DataFile::Test

#endif
