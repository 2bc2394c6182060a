#ifndef QOR_STRINGS_FORMAT_MISMATCH_H_
#define QOR_STRINGS_FORMAT_MISMATCH_H_

#include "strings/lexical_error.h"

namespace Qor {

// The value type of a format does not suit the value being converted.
class format_mismatch : public lexical_error {
public:
    explicit format_mismatch(const std::string &message)
        : lexical_error(message)
    {}
};

} // namespace Qor

#endif
