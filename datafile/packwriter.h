#ifndef QOR_DATAFILE_PACKWRITER_H_
#define QOR_DATAFILE_PACKWRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::DataFile {

// Writes pack files as PackSource reads them: the index in the text form, its base_offset
// pointing right behind its "__end", then the files' bytes one after another in the order they
// were added.
//
// Files too large to hold are written by the caller: reserve index_bound() bytes, write the
// files' bytes behind them, add each as a slice of its length, then write write_index() of that
// length at the start.
class PackWriter {
public:
    // Statements are further statements of the file's index entry, such as its object
    // statements, in the text form.
    void add_file(const std::string &name, std::string_view content,
                  const std::string &statements = std::string());
    // A file whose size bytes follow those of the files before it; the caller writes them.
    void add_slice(const std::string &name, std::uint64_t size,
                   const std::string &statements = std::string());
    // Statements of the index in the text form, written after the files' statements.
    void add_statements(const std::string &statements);

    // The index and the content of the files added with add_file.
    std::string write() const;

    // The most bytes the index of the files added can take, whatever the sizes of their slices.
    std::size_t index_bound() const;
    // The index padded with blanks to length bytes, so that the data area starts there;
    // std::length_error when it needs more.
    std::string write_index(std::size_t length) const;

private:
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::string statements;
    };

    // The index's statements; with the widest numbers a slice can have when widest is set.
    std::string statements(bool widest) const;

    std::vector<Entry> entries_;
    std::string statements_;
    std::string data_;
    std::uint64_t data_size_ = 0;
};

} // namespace Qor::DataFile

#endif
