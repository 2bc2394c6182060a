#ifndef QOR_DATAFILE_LOAD_TOO_DEEP_H_
#define QOR_DATAFILE_LOAD_TOO_DEEP_H_

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// An item was asked for within more nested loads than the limit allows; the message is its
// name and the limit: "n512.node" beyond 512 nested loads.
class load_too_deep : public std::runtime_error {
public:
    load_too_deep(const std::string &name, std::size_t limit);
};

} // namespace Qor::DataFile

#endif
