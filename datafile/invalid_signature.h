#ifndef QOR_DATAFILE_INVALID_SIGNATURE_H_
#define QOR_DATAFILE_INVALID_SIGNATURE_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A statement whose arguments no action of its keyword accepts: "keyword signature".
class invalid_signature : public std::runtime_error {
public:
    invalid_signature(const std::string &keyword, const std::string &signature)
        : std::runtime_error(keyword + " " + signature)
    {}
};

} // namespace Qor::DataFile

#endif
