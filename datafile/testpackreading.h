#ifndef QOR_DATAFILE_TESTPACKREADING_H_
#define QOR_DATAFILE_TESTPACKREADING_H_

// Reads all that a pack serves, for the fuzz targets of packs.

#include "core/key_error.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "datafile/objectloader.h"
#include "datafile/packsource.h"
#include "io/seekable.h"

#include <memory>
#include <string>

namespace Qor::DataFile::Test {

// What the items of a fuzzed pack are made of.
struct PackItem {
    long value = 0;
    std::string text;

    class Loader : public ObjectLoader<PackItem> {
    public:
        explicit Loader(PackItem &item)
            : ObjectLoader<PackItem>(item)
        {
            add("value", &PackItem::value);
            add("text", &PackItem::text);
        }
    };
};

// Opens and reads every registered file, loads every listed item and, into a collection of
// their own, every collection file. The errors of the items' statements are data_error, and an
// item that its file does not define key_error; a file read past the end of a pack cut since
// its index was read is a data_error too, where cut says that it may have been.
inline void read_every_part(PackSource &source, bool cut)
{
    for (const PackSource::FileInfo &info : source.list_files()) {
        const std::unique_ptr<IO::Seekable> stream(source.open(info.name));
        char buffer[512];
        try {
            while (stream->read(buffer, sizeof buffer) > 0) {
            }
        } catch (const data_error &) {
            if (!cut)
                throw;
        }
    }
    Collection coll;
    const CollectionItemTypeBase &type = coll.add_type<PackItem>().keyword("item").suffix("");
    coll.add_source(source);
    for (const std::string &name : source.get_names(type)) {
        try {
            coll.get<PackItem>(name);
        } catch (const data_error &) {
        } catch (const key_error &) {
        }
    }
    Collection whole;
    whole.add_type<PackItem>().keyword("item").suffix("");
    whole.add_source(source);
    try {
        source.load_collection_files(whole);
    } catch (const data_error &) {
    }
}

} // namespace Qor::DataFile::Test

#endif
