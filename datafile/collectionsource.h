#ifndef QOR_DATAFILE_COLLECTIONSOURCE_H_
#define QOR_DATAFILE_COLLECTIONSOURCE_H_

#include "core/noncopyable.h"
#include "datafile/collectionitemtypebase.h"

#include <list>
#include <string>

namespace Qor::IO {
class Seekable;
}

namespace Qor::DataFile {

class Collection;

// Where a collection finds the items and raw files it does not hold. A source neither owns
// nor knows the collections it serves.
class CollectionSource : private NonCopyable {
public:
    virtual ~CollectionSource() = default;

    virtual bool is_name_available(const CollectionItemTypeBase &type,
                                   const std::string &name) const = 0;
    // The names this source offers for the type.
    virtual std::list<std::string> get_names(const CollectionItemTypeBase &type) const = 0;
    // Loads the item into coll with the type's loader; does nothing for a name it lacks.
    virtual void load(Collection &coll, const CollectionItemTypeBase &type,
                      const std::string &name) const = 0;
    // A new stream over the raw bytes of name, owned by the caller; null for a name it lacks.
    virtual IO::Seekable *open(const std::string &name) const = 0;
    // Where its items come from, for the error of a name that no source has; empty for a
    // source that goes without saying.
    virtual std::string get_place() const { return {}; }
    // Where the file of a name it has is read from, as the errors of its reader name it: its
    // path, or the name itself from a source that goes without saying.
    virtual std::string get_file_place(const std::string &name) const { return name; }

protected:
    // The keys of a name-ordered map whose endings the type accepts.
    template <typename Map>
    static std::list<std::string> names_matching(const Map &map, const CollectionItemTypeBase &type)
    {
        std::list<std::string> names;
        for (const auto &entry : map)
            if (type.match_name(entry.first))
                names.push_back(entry.first);
        return names;
    }
};

} // namespace Qor::DataFile

#endif
