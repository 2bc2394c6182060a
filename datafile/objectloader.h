#ifndef QOR_DATAFILE_OBJECTLOADER_H_
#define QOR_DATAFILE_OBJECTLOADER_H_

#include "datafile/loader.h"

namespace Qor::DataFile {

// The base of a class's nested Loader. Loaders derived from one another share the one action
// table of the virtual Loader base.
template <typename T>
class ObjectLoader : public virtual Loader {
public:
    explicit ObjectLoader(T &o)
        : obj(&o)
    {}

    T &get_object() const { return *obj; }

protected:
    T *obj;
};

} // namespace Qor::DataFile

#endif
