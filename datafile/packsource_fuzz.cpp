// Pack files from outside: the index is read from the input, then every registered file is
// opened and read, every listed item loaded, and, into a collection of their own, every
// collection file. Errors of the index (also one that lists no file), of a file placed outside
// the pack and of the items' statements are data_error, and an item that its file does not
// define key_error; a pack that was taken opens every file.

#include "core/key_error.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "datafile/objectloader.h"
#include "datafile/packsource.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

using namespace Qor::DataFile;

struct Item {
    long value = 0;
    std::string text;

    class Loader : public ObjectLoader<Item> {
    public:
        explicit Loader(Item &item)
            : ObjectLoader<Item>(item)
        {
            add("value", &Item::value);
            add("text", &Item::text);
        }
    };
};

void read_all(Qor::IO::Seekable *stream)
{
    std::unique_ptr<Qor::IO::Seekable> owned(stream);
    char buffer[512];
    while (owned->read(buffer, sizeof buffer) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > std::numeric_limits<unsigned>::max())
        return 0;
    Qor::IO::Memory io(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    PackSource source;
    try {
        source.add_pack_io(io, "fuzz");
    } catch (const data_error &) {
        return 0;
    }
    for (const PackSource::FileInfo &info : source.list_files())
        read_all(source.open(info.name));
    Collection coll;
    const CollectionItemTypeBase &type = coll.add_type<Item>().keyword("item").suffix("");
    coll.add_source(source);
    for (const std::string &name : source.get_names(type)) {
        try {
            coll.get<Item>(name);
        } catch (const data_error &) {
        } catch (const Qor::key_error &) {
        }
    }
    Collection whole;
    whole.add_type<Item>().keyword("item").suffix("");
    whole.add_source(source);
    try {
        source.load_collection_files(whole);
    } catch (const data_error &) {
    }
    return 0;
}
