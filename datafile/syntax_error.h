#ifndef QOR_DATAFILE_SYNTAX_ERROR_H_
#define QOR_DATAFILE_SYNTAX_ERROR_H_

#include "strings/utils.h"

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A token that the statement grammar does not allow where it stands: "at 'text'", its control
// characters escaped to keep the message on one line, or "at end of input" for the end of the
// input.
class syntax_error : public std::runtime_error {
public:
    explicit syntax_error(const std::string &token)
        : std::runtime_error(token.empty() ? "at end of input"
                                           : "at '" + escape_controls(token) + "'")
    {}

    // Blocks nested deeper than a parser accepts.
    static syntax_error too_deep(unsigned limit)
    {
        return syntax_error(Message(), "blocks nested deeper than " + std::to_string(limit));
    }

private:
    struct Message {};
    syntax_error(Message, const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace Qor::DataFile

#endif
