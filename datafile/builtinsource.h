#ifndef QOR_DATAFILE_BUILTINSOURCE_H_
#define QOR_DATAFILE_BUILTINSOURCE_H_

#include "datafile/collectionsource.h"

#include <map>
#include <string>

namespace Qor::DataFile {

// Serves blocks of data compiled into the program by name. The blocks are not copied: they
// must live as long as the source and the streams opened on them.
class BuiltinSource : public CollectionSource {
public:
    struct Object {
        const char *data = nullptr;
        unsigned size = 0;
    };

    BuiltinSource() = default;

    // A name added again gets the new block.
    void add_object(const std::string &name, const char *data, unsigned size);
    // NUL-terminated text, without its terminator.
    void add_object(const std::string &name, const char *text);

    bool is_name_available(const CollectionItemTypeBase &type,
                           const std::string &name) const override;
    std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
    void load(Collection &coll, const CollectionItemTypeBase &type,
              const std::string &name) const override;
    IO::Seekable *open(const std::string &name) const override;

private:
    std::map<std::string, Object> objects_;
};

} // namespace Qor::DataFile

#endif
