#ifndef QOR_DATAFILE_PARSE_ERROR_H_
#define QOR_DATAFILE_PARSE_ERROR_H_

#include "strings/utils.h"

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A character that no token may contain where it stands: "after 'text'" with the token read so
// far, that character included, its control characters escaped to keep the message on one
// line; "at end of input" when the input ends inside a comment or token.
class parse_error : public std::runtime_error {
public:
    explicit parse_error(const std::string &text)
        : std::runtime_error(text.empty() ? "at end of input"
                                          : "after '" + escape_controls(text) + "'")
    {}
};

} // namespace Qor::DataFile

#endif
