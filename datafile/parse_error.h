#ifndef QOR_DATAFILE_PARSE_ERROR_H_
#define QOR_DATAFILE_PARSE_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A character that no token may contain where it stands: "after 'text'" with the token read so
// far, that character included; "at end of input" when the input ends inside a comment or token.
class parse_error : public std::runtime_error {
public:
    explicit parse_error(const std::string &text)
        : std::runtime_error(text.empty() ? "at end of input" : "after '" + text + "'")
    {}
};

} // namespace Qor::DataFile

#endif
