#ifndef QOR_DATAFILE_NO_COLLECTION_H_
#define QOR_DATAFILE_NO_COLLECTION_H_

#include "core/demangle.h"

#include <stdexcept>
#include <typeinfo>

namespace Qor::DataFile {

// A loader that resolves item names was built without a collection; the message names the
// type being loaded.
class no_collection : public std::runtime_error {
public:
    explicit no_collection(const std::type_info &type)
        : std::runtime_error(Debug::demangle(type))
    {}
};

} // namespace Qor::DataFile

#endif
