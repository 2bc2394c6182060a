#ifndef QOR_DATAFILE_BAD_DEFINITION_H_
#define QOR_DATAFILE_BAD_DEFINITION_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A binary definition statement ("__kwd", "__str", "__flt") with arguments it cannot take; the
// message is its keyword.
class bad_definition : public std::runtime_error {
public:
    explicit bad_definition(const std::string &keyword)
        : std::runtime_error(keyword)
    {}
};

} // namespace Qor::DataFile

#endif
