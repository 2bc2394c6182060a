/*
 * Builds a pack as text statements followed by raw bytes. Each added file becomes an entry whose
 * offset is the sum of the sizes before it, counted from the start of the data area, so entries
 * must be added in the order their bytes will lie. The index is put into text on output, with the
 * real numbers or, for an upper bound, with the widest ones.
 */
#include "datafile/packwriter.h"

#include "strings/utils.h"

#include <limits>
#include <stdexcept>

namespace Qor::DataFile {

namespace {

constexpr char end_statement[] = "__end;\n";

std::string base_statement(std::size_t base)
{
    return "base_offset " + std::to_string(base) + ";\n";
}

// The index with a base offset right behind it: the base offset's own digits move the data
// area, so repeat until the index length settles.
std::string settled_index(const std::string &statements)
{
    // With no statements the tries give 22, 23 and 23 bytes: the second digit of the base adds one
    // byte, then the length repeats. A larger base never shortens the index, so the loop ends.
    std::string index;
    std::size_t base = 0;
    while (true) {
        index = base_statement(base) + statements + end_statement;
        if (index.size() == base)
            return index;
        base = index.size();
    }
}

} // namespace

void PackWriter::add_file(const std::string &name, std::string_view content,
                          const std::string &statements)
{
    add_slice(name, content.size(), statements);
    data_ += content;
}

void PackWriter::add_slice(const std::string &name, std::uint64_t size,
                           const std::string &statements)
{
    // The offset is the total before this file, so data_size_ may grow only afterwards.
    entries_.push_back(Entry{name, data_size_, size, statements});
    data_size_ += size;
}

void PackWriter::add_statements(const std::string &statements)
{
    statements_ += statements;
}

std::string PackWriter::statements(bool widest) const
{
    const std::string widest_number = std::to_string(std::numeric_limits<std::uint64_t>::max());
    std::string text;
    for (const Entry &entry : entries_) {
        text += "file \"" + c_escape(entry.name, true) + "\" { slice " +
                (widest ? widest_number : std::to_string(entry.offset)) + " " +
                (widest ? widest_number : std::to_string(entry.size)) + ";";
        if (!entry.statements.empty())
            text += " " + entry.statements;
        text += " };\n";
    }
    return text + statements_;
}

std::string PackWriter::write() const
{
    return settled_index(statements(false)) + data_;
}

std::size_t PackWriter::index_bound() const
{
    return settled_index(statements(true)).size();
}

std::string PackWriter::write_index(std::size_t length) const
{
    const std::string head = base_statement(length) + statements(false);
    // sizeof counts the terminating null too, hence the minus one.
    const std::size_t used = head.size() + sizeof end_statement - 1;
    if (used > length)
        throw std::length_error("PackWriter::write_index");
    // The blanks stand before "__end", so its line break is the last byte before the data area.
    return head + std::string(length - used, ' ') + end_statement;
}

} // namespace Qor::DataFile
