#include "datafile/packwriter.h"

#include "strings/utils.h"

namespace Qor::DataFile {

void PackWriter::add_file(const std::string &name, std::string_view content,
                          const std::string &statements)
{
    statements_ += "file \"" + c_escape(name, true) + "\" { slice " +
                   std::to_string(data_.size()) + " " + std::to_string(content.size()) + ";";
    if (!statements.empty())
        statements_ += " " + statements;
    statements_ += " };\n";
    data_ += content;
}

void PackWriter::add_statements(const std::string &statements)
{
    statements_ += statements;
}

std::string PackWriter::write() const
{
    // The base offset's own digits move the data area: repeat until the index length settles.
    std::string index;
    std::size_t base = 0;
    while (true) {
        index = "base_offset " + std::to_string(base) + ";\n" + statements_ + "__end;\n";
        if (index.size() == base)
            break;
        base = index.size();
    }
    return index + data_;
}

} // namespace Qor::DataFile
