#ifndef QOR_DATAFILE_PACKSOURCE_H_
#define QOR_DATAFILE_PACKSOURCE_H_

#include "datafile/collectionfiles.h"
#include "datafile/collectionsource.h"
#include "datafile/objectloader.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor {
class Regex;
}

namespace Qor::IO {
class File;
class Seekable;
} // namespace Qor::IO

namespace Qor::DataFile {

// Serves the files of pack files: an index of statements ended by "__end", then the files'
// bytes, each one contiguous slice of the pack:
//
//     base_offset 512;
//     file "wood.image" { slice 0 120; };
//     file "scene.coll" { slice 120 800; object "floor" "mesh"; object "wall" "mesh"; };
//     __end
//
// Files open by their file names; items load by the names of their objects. A file without
// object statements is one item named like the file; a file with them is a collection file,
// all of whose items a request for one of them loads (see Collection::load_file).
class PackSource : public CollectionSource {
public:
    struct File;

    struct Object {
        const File *file = nullptr;
        std::string name;
        // Empty for the one item of a file without object statements.
        std::string keyword;
    };

    struct Pack {
        class Loader : public ObjectLoader<Pack> {
        public:
            explicit Loader(Pack &p);

        private:
            void file(const std::string &name);
        };

        // Identifies the pack.
        std::string path;
        // The stream the pack was given on, not owned; null when it is read from path.
        IO::Seekable *io = nullptr;
        // The file whose index was read from path, open for the pack's life: its files are
        // read from it, whatever is renamed over path since. Shared with their streams.
        std::shared_ptr<IO::File> file;
        std::int64_t base_offset = 0;
        std::list<File> files;
    };

    struct File {
        class Loader : public ObjectLoader<File> {
        public:
            explicit Loader(File &f);

        private:
            void object(const std::string &name, const std::string &keyword);
            void finish() override;
        };

        const Pack *pack = nullptr;
        std::string name;
        // From the pack's base_offset.
        std::int64_t offset = 0;
        std::int64_t length = 0;
        bool collection = false;
        std::list<Object> objects;

        // A new stream over the file's bytes. std::invalid_argument "Slice" for a window that
        // starts below 0 or beyond the largest offset, or has a negative length. From a pack
        // read from its path, a read that finds the pack cut short inside the window is a
        // data_error naming the pack and the file.
        std::unique_ptr<IO::Seekable> open() const;
        // The pack's path, a slash and the name: where its errors say it was read.
        std::string get_place() const;
    };

    struct FileInfo {
        std::string name;
        std::int64_t size = 0;
    };

    PackSource();
    ~PackSource() override;

    void add_pack_file(const std::string &path);
    void add_pack_file(const std::string &path, const std::string &filter);
    // The stream must outlive the source; its index is read from the current position, to
    // which the stream is put back when the pack is refused.
    void add_pack_io(IO::Seekable &io, const std::string &path);
    void add_pack_io(IO::Seekable &io, const std::string &path, const std::string &filter);
    // Reads the index of a pack not seen before (by path, or by io when given), then registers
    // the files whose names the regular expression filter matches (all for an empty filter),
    // over those of earlier packs. A pack whose index fails to load, lists no file (as an empty
    // pack's does) or places a file outside the pack is forgotten, with a data_error naming it
    // for the latter two; a stream given is put back where it was. A pack whose files fail to
    // register is forgotten too: a failure registers nothing. A pack read from path stays open:
    // its files come from the file whose index was read, also when another pack is renamed over
    // path, as a new build does; a file that ends short of its window there, the pack cut since,
    // is a data_error naming both.
    void add_pack(IO::Seekable *io, const std::string &path, const std::string &filter);

    bool is_name_available(const CollectionItemTypeBase &type,
                           const std::string &name) const override;
    std::list<std::string> get_names(const CollectionItemTypeBase &type) const override;
    // An item of a collection file asked for while that file loads, before the file reaches
    // its statement, is a forward_reference naming the item and the file.
    void load(Collection &coll, const CollectionItemTypeBase &type,
              const std::string &name) const override;
    IO::Seekable *open(const std::string &name) const override;
    // The packs' paths, as in "a.qdp or b.qdp".
    std::string get_place() const override;
    // The pack's path, a slash and the file name, as in "a.qdp/scene.coll".
    std::string get_file_place(const std::string &name) const override;

    // Loads every registered collection file whole, in file-name order, as a data directory's
    // collection files are loaded when it is opened: a damaged item is refused now, whether
    // or not it is ever asked for. Items already stored are key_errors, so this is done once.
    // First, as data_errors naming the pack, the file and the item: a collection file that
    // defines other items than the index declares for it (a damaged pack), and the item names
    // that check_item_names refuses, as they are refused from a data directory; before those,
    // what the caller's check of all their items throws, as for names that the caller serves.
    using ItemsCheck = std::function<void(const std::vector<DefinedItem> &items)>;
    void load_collection_files(Collection &coll, const ItemsCheck &check = {}) const;

    // The registered files in name order.
    std::list<FileInfo> list_files() const;

private:
    // The pack of that path, or given on that stream; null when there is none.
    const Pack *find_pack(const IO::Seekable *io, const std::string &path) const;
    static void read_index(Pack &pack);
    static void read_index(Pack &pack, IO::Seekable &io);
    // data_error naming the first file whose window does not lie within the pack.
    static void check_windows(const Pack &pack, std::int64_t pack_size);
    // Registers the files whose names the filter matches (all without one), over those of
    // earlier packs.
    void register_files(const Pack &pack, const Regex *filter);
    // Loads the collection files in order; until they are loaded, none of their items is
    // loaded on demand.
    void load_whole(const std::vector<const File *> &files, Collection &coll) const;
    // data_error unless the file defines exactly the items that the index declares for it.
    static void check_declared(const File &file, const std::vector<DefinedItem> &defined);
    // Runs load with a parser over the file whose statements read as the file's place.
    template <typename Load>
    static void parse_file(const File &file, Load load);

    std::list<Pack> packs_;
    std::map<std::string, const File *> files_;
    std::map<std::string, const Object *> objects_;
    // The collection files being loaded.
    mutable std::set<const File *> loading_;
};

} // namespace Qor::DataFile

#endif
