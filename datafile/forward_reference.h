#ifndef QOR_DATAFILE_FORWARD_REFERENCE_H_
#define QOR_DATAFILE_FORWARD_REFERENCE_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// An item was asked for while the collection file that declares it loads, before the file
// reached its statement; the message names the item and the file:
// item "q" is named before show.qdp/x.coll, which declares it, has loaded it.
class forward_reference : public std::runtime_error {
public:
    forward_reference(const std::string &name, const std::string &file);
};

} // namespace Qor::DataFile

#endif
