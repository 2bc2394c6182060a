#ifndef QOR_DATAFILE_DATA_ERROR_H_
#define QOR_DATAFILE_DATA_ERROR_H_

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A statement that failed to be read or loaded: "source:line: message", or "source: message"
// when the line is unknown.
class data_error : public std::runtime_error {
public:
    data_error(const std::string &source, unsigned line, const std::string &message);
    // The message names the cause's type and repeats its text: "Type (text)".
    data_error(const std::string &source, unsigned line, const std::exception &cause);
    // "source:line:column: Type (text)", for a cause placed within its line.
    data_error(const std::string &source, unsigned line, unsigned column,
               const std::exception &cause);

    const std::string &get_source() const { return source_; }
    unsigned get_line() const { return line_; }

private:
    std::string source_;
    std::uint32_t line_;
};

} // namespace Qor::DataFile

#endif
