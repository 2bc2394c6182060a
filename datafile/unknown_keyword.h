#ifndef QOR_DATAFILE_UNKNOWN_KEYWORD_H_
#define QOR_DATAFILE_UNKNOWN_KEYWORD_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A statement whose keyword no action has; the message is the keyword.
class unknown_keyword : public std::runtime_error {
public:
    explicit unknown_keyword(const std::string &keyword)
        : std::runtime_error(keyword)
    {}
};

} // namespace Qor::DataFile

#endif
