#ifndef QOR_DATAFILE_PACKWRITER_H_
#define QOR_DATAFILE_PACKWRITER_H_

#include <string>
#include <string_view>

namespace Qor::DataFile {

// Writes pack files as PackSource reads them: the index in the text form, its base_offset
// pointing right behind its "__end", then the files' bytes one after another in the order they
// were added.
class PackWriter {
public:
    // Statements are further statements of the file's index entry, such as its object
    // statements, in the text form.
    void add_file(const std::string &name, std::string_view content,
                  const std::string &statements = std::string());
    // Statements of the index in the text form, written after the files' statements.
    void add_statements(const std::string &statements);

    std::string write() const;

private:
    std::string statements_;
    std::string data_;
};

} // namespace Qor::DataFile

#endif
