#ifndef QOR_DATAFILE_COLLECTIONOBJECTLOADER_H_
#define QOR_DATAFILE_COLLECTIONOBJECTLOADER_H_

#include "datafile/no_collection.h"
#include "datafile/objectloader.h"

#include <typeinfo>

namespace Qor::DataFile {

class Collection;

// The loader of a class whose statements name items of a collection C, looked up with
// get_collection().get<Item>(name); pointer data members are filled that way.
template <typename T, typename C = Collection>
class CollectionObjectLoader : public ObjectLoader<T> {
public:
    explicit CollectionObjectLoader(T &o)
        : ObjectLoader<T>(o)
    {}
    CollectionObjectLoader(T &o, C &c)
        : ObjectLoader<T>(o)
        , coll(&c)
    {}

    // no_collection when the loader was built without one.
    C &get_collection() const
    {
        if (!coll)
            throw no_collection(typeid(T));
        return *coll;
    }

protected:
    C *coll = nullptr;
};

} // namespace Qor::DataFile

#endif
