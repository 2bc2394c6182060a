/*
 * Serves files and items out of packs, each a file or a caller's stream that begins with an index.
 * Adding a pack parses the index through the nested loaders, checks that the listed files lie
 * within the pack, and then registers files and objects by name. Later requests look names up in
 * those two maps and open a window of the pack for the file found. Items are loaded one at a time
 * through load(), or all collection files together through load_collection_files(), which checks
 * them against the index first. The maps hold plain pointers into the stored packs, so packs,
 * files and objects must keep their addresses while registered.
 */
#include "datafile/packsource.h"

#include "datafile/collection.h"
#include "datafile/collectionfiles.h"
#include "datafile/data_error.h"
#include "datafile/forward_reference.h"
#include "datafile/parser.h"
#include "io/file.h"
#include "io/fileslice.h"
#include "io/slice.h"
#include "strings/formatter.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <algorithm>

namespace Qor::DataFile {

namespace {

// Opened without blocking, as a pipe of the pack's name would block the open for ever, and
// refused unless it is a regular file.
std::shared_ptr<IO::File> open_pack_file(const std::string &path)
{
    auto file = std::make_shared<IO::File>(path, IO::M_READ | IO::M_NONBLOCK);
    if (!file->is_regular())
        throw data_error(path, 0, "not a regular file");
    // Non-blocking mode was needed for the open alone; later reads are to wait for their data as
    // usual.
    file->set_block(true);
    return file;
}

// A window of the pack's file whose errors name the pack and the file: a pack cut, or rewritten
// in place, after its index was read would otherwise serve files short or empty, which their
// readers would blame on their contents.
class PackSlice : public IO::FileSlice {
public:
    PackSlice(std::shared_ptr<IO::File> file, IO::SeekOffset start, IO::SeekOffset length,
              std::string place)
        : FileSlice(std::move(file), start, length)
        , place_(std::move(place))
    {}

protected:
    [[noreturn]] void cut_short(IO::SeekOffset end, IO::SeekOffset length) const override
    {
        throw data_error(place_, 0,
                         format("damaged pack: cut short since it was opened, nothing at byte %d "
                                "of its %d",
                                end, length));
    }

private:
    std::string place_;
};

// The window's first byte in the pack; empty when the sum overflows.
std::optional<IO::SeekOffset> start_of(const PackSource::File &file)
{
    // With a base offset of 100 and a file offset of 20 the window starts at byte 120. Both
    // numbers come from the index, so their sum may not fit.
    IO::SeekOffset start;
    if (__builtin_add_overflow(file.pack->base_offset, file.offset, &start))
        return std::nullopt;
    return start;
}

bool lies_within(const PackSource::File &file, IO::SeekOffset pack_size)
{
    std::optional<IO::SeekOffset> start = start_of(file);
    // The length is compared with the room left instead of adding it to the start, which could
    // overflow; the earlier tests keep the subtraction in range. In a pack of 1000 bytes, start
    // 900 with length 100 passes, and length 101 does not.
    return start && *start >= 0 && file.length >= 0 && *start <= pack_size &&
           file.length <= pack_size - *start;
}

// Marks files as being loaded while it lives.
class LoadingMark {
public:
    // Keeps references to both arguments, so the set and the list must outlive the mark, and the
    // list must not change meanwhile.
    LoadingMark(std::set<const PackSource::File *> &loading,
                const std::vector<const PackSource::File *> &files)
        : loading_(loading)
        , files_(files)
    {
        try {
            loading_.insert(files_.begin(), files_.end());
        } catch (...) {
            // Marked for good, a file would never load.
            release();
            throw;
        }
    }
    // A copy would take the marks away when it ends, while the first one still needs them.
    LoadingMark(const LoadingMark &) = delete;
    LoadingMark &operator=(const LoadingMark &) = delete;
    ~LoadingMark() { release(); }

private:
    void release()
    {
        // Erasing a file that is not in the set does nothing, so this also undoes an insertion
        // that failed part way.
        for (const PackSource::File *file : files_)
            loading_.erase(file);
    }

    std::set<const PackSource::File *> &loading_;
    const std::vector<const PackSource::File *> &files_;
};

IO::SeekOffset size_of(IO::Seekable &io)
{
    // The position is put back afterwards, so measuring leaves the stream where it was.
    IO::SeekOffset position = io.tell();
    IO::SeekOffset size = io.seek(0, IO::S_END);
    io.seek(position, IO::S_BEG);
    return size;
}

} // namespace

PackSource::Pack::Loader::Loader(Pack &p)
    : ObjectLoader<Pack>(p)
{
    add("file", &Loader::file);
    // The base offset is added in start_of() at each use, not while the index loads, so this
    // statement may stand before or after the files it applies to.
    add("base_offset", &Pack::base_offset);
}

void PackSource::Pack::Loader::file(const std::string &name)
{
    Pack &pack = get_object();
    // The entry is made in its final place before its statements load, because its objects keep
    // its address.
    File &added = pack.files.emplace_back();
    added.pack = &pack;
    added.name = name;
    File::Loader loader(added);
    load_sub(loader);
}

PackSource::File::Loader::Loader(File &f)
    : ObjectLoader<File>(f)
{
    add("slice", &File::offset, &File::length);
    add("object", &Loader::object);
}

void PackSource::File::Loader::object(const std::string &name, const std::string &keyword)
{
    File &file = get_object();
    file.objects.push_back(Object{&file, name, keyword});
    // One such statement is enough to make the file a collection file, whose items are checked
    // against the index and loaded by way of the collection.
    file.collection = true;
}

void PackSource::File::Loader::finish()
{
    File &file = get_object();
    // A file without object statements counts as a single item of the file's own name. Its empty
    // keyword means that the type is not declared, which the lookups treat as fitting by name.
    if (!file.collection)
        file.objects.push_back(Object{&file, file.name, ""});
}

std::unique_ptr<IO::Seekable> PackSource::File::open() const
{
    std::optional<IO::SeekOffset> start = start_of(*this);
    if (!start)
        throw std::invalid_argument("Slice");
    // The caller's stream is held by plain pointer, so it must outlive the files opened from it. A
    // pack's own file is shared with each window instead.
    if (pack->io)
        return std::make_unique<IO::Slice>(*pack->io, *start, length);
    // Refused as a slice of a stream refuses it.
    if (*start < 0 || length < 0)
        throw std::invalid_argument("Slice");
    return std::make_unique<PackSlice>(pack->file, *start, length, get_place());
}

// Joined, not formatted: a formatter inlined here would take its room on the stack of every
// request for an item of a collection file, which nest a level per file.
std::string PackSource::File::get_place() const
{
    return pack->path + '/' + name;
}

PackSource::PackSource() = default;

PackSource::~PackSource() = default;

void PackSource::add_pack_file(const std::string &path)
{
    add_pack(nullptr, path, std::string());
}

void PackSource::add_pack_file(const std::string &path, const std::string &filter)
{
    add_pack(nullptr, path, filter);
}

void PackSource::add_pack_io(IO::Seekable &io, const std::string &path)
{
    add_pack(&io, path, std::string());
}

void PackSource::add_pack_io(IO::Seekable &io, const std::string &path, const std::string &filter)
{
    add_pack(&io, path, filter);
}

void PackSource::add_pack(IO::Seekable *io, const std::string &path, const std::string &filter)
{
    // A bad filter fails before anything is read or registered.
    std::optional<Regex> regex;
    // An empty filter means no filter, and the null pointer made from it selects all files.
    if (!filter.empty())
        regex.emplace(filter);
    const Regex *matching = regex ? &*regex : nullptr;
    // A known pack is not read again: its stored index serves the new filter, which can add
    // further files to those already registered.
    if (const Pack *known = find_pack(io, path)) {
        register_files(*known, matching);
        return;
    }
    const IO::SeekOffset start = io ? io->tell() : 0;
    // Stored before the index is read, since the files loaded from it keep the address of their
    // pack.
    Pack &pack = packs_.emplace_back();
    try {
        pack.path = path;
        pack.io = io;
        read_index(pack);
        // Comes last, as it changes the maps only on success. When the pack is dropped after a
        // failure, no registered name points into it.
        register_files(pack, matching);
    } catch (...) {
        // Forgotten, and its stream put back where the caller had it, so that adding it again
        // reads the same index again.
        packs_.pop_back();
        if (io)
            io->seek(start, IO::S_BEG);
        throw;
    }
}

void PackSource::register_files(const Pack &pack, const Regex *filter)
{
    // Of two files with the same name in one pack, the later one is selected, and just its objects
    // are registered.
    std::map<std::string, const File *> selected;
    for (const File &file : pack.files)
        if (!filter || !filter->match(file.name).empty())
            selected[file.name] = &file;
    // Registered in copies, so that a failure registers nothing.
    std::map<std::string, const File *> files = files_;
    std::map<std::string, const Object *> objects = objects_;
    for (const auto &[name, file] : selected) {
        // A name that is already registered passes to the pack added now, so later packs take
        // precedence over earlier ones.
        files[name] = file;
        for (const Object &object : file->objects)
            objects[object.name] = &object;
    }
    files_.swap(files);
    objects_.swap(objects);
}

const PackSource::Pack *PackSource::find_pack(const IO::Seekable *io, const std::string &path) const
{
    for (const Pack &pack : packs_)
        if (pack.path == path || (io && pack.io == io))
            return &pack;
    return nullptr;
}

void PackSource::read_index(Pack &pack)
{
    if (pack.io) {
        read_index(pack, *pack.io);
        return;
    }
    // The file stays open in the pack, as the windows opened later read from it.
    pack.file = open_pack_file(pack.path);
    // The index is read through a window over the whole file, so a cut during this reading is
    // reported in the same way as a later one.
    PackSlice whole(pack.file, 0, pack.file->seek(0, IO::S_END), pack.path);
    read_index(pack, whole);
}

void PackSource::read_index(Pack &pack, IO::Seekable &io)
{
    {
        Parser parser(io, pack.path);
        Pack::Loader loader(pack);
        loader.load(parser);
    }
    // The size is that of the whole stream, so the windows count from its first byte and not from
    // where the caller had positioned it.
    check_windows(pack, size_of(io));
    // Such a pack serves nothing: every lookup would fail without naming it.
    if (pack.files.empty())
        throw data_error(pack.path, 0, "damaged pack: its index lists no files");
}

void PackSource::check_windows(const Pack &pack, IO::SeekOffset pack_size)
{
    // A pack cut short would otherwise serve the files past the cut as empty ones.
    for (const File &file : pack.files)
        if (!lies_within(file, pack_size))
            throw data_error(pack.path, 0,
                             format("damaged pack: file \"%s\" lies outside its %d bytes",
                                    c_escape(file.name, true), pack_size));
}

bool PackSource::is_name_available(const CollectionItemTypeBase &type,
                                   const std::string &name) const
{
    auto it = objects_.find(name);
    // An object without a keyword is available to any type, as the index does not say what it is.
    return it != objects_.end() &&
           (it->second->keyword.empty() || it->second->keyword == type.get_keyword());
}

std::list<std::string> PackSource::get_names(const CollectionItemTypeBase &type) const
{
    std::list<std::string> names;
    for (const auto &[name, object] : objects_) {
        // Without a keyword the type judges by the name; with one, the keywords must be equal.
        if (object->keyword.empty() ? type.match_name(name) : object->keyword == type.get_keyword())
            names.push_back(name);
    }
    return names;
}

template <typename Load>
void PackSource::parse_file(const File &file, Load load)
{
    // The stream is declared before the parser that reads it, so it is destroyed after it.
    std::unique_ptr<IO::Seekable> stream = file.open();
    Parser parser(*stream, file.get_place());
    load(parser);
}

void PackSource::load(Collection &coll, const CollectionItemTypeBase &type,
                      const std::string &name) const
{
    auto it = objects_.find(name);
    // An unknown name is no error here: nothing is loaded, and the collection is left as it was.
    if (it == objects_.end())
        return;
    const File &file = *it->second->file;
    if (!file.collection) {
        parse_file(file, [&](Parser &parser) { type.load_item(coll, parser, name); });
        return;
    }
    // Not stored while all collection files load: the file has not reached its statement.
    const std::string place = file.get_place();
    if (loading_.count(&file))
        throw forward_reference(name, place);
    // The file's address serves as the key, and the function gets it back to open the file. Both
    // sides must agree that it points to a const File, as the cast is unchecked.
    coll.load_file(name, &file, place,
                   [](const void *key) { return static_cast<const File *>(key)->open(); });
}

void PackSource::load_whole(const std::vector<const File *> &files, Collection &coll) const
{
    // Loaded again, a file that failed part way would meet its own items as taken names.
    const Collection::Rollback rollback;
    {
        // All files are marked before the first one loads. If an item of the first asks load() for
        // one in the second, that is a forward reference, even though the second file could be
        // opened. The mark ends with this block, so load_rests() runs without it.
        const LoadingMark mark(loading_, files);
        for (const File *file : files)
            parse_file(*file, [&](Parser &parser) { Collection::Loader(coll).load(parser); });
    }
    rollback.load_rests();
}

void PackSource::load_collection_files(Collection &coll, const ItemsCheck &check) const
{
    std::vector<DefinedItem> items;
    std::map<std::string, std::string> places;
    std::vector<const File *> collection_files;
    for (const auto &[name, file] : files_) {
        // Recorded before plain files are skipped, so that the name check knows the places of both
        // kinds.
        places[name] = file->get_place();
        if (!file->collection)
            continue;
        std::vector<DefinedItem> defined;
        // This first pass only reads which items the files define. Nothing enters the collection
        // until all files have passed their checks.
        parse_file(*file, [&](Parser &parser) { defined = read_defined_items(parser); });
        check_declared(*file, defined);
        items.insert(items.end(), defined.begin(), defined.end());
        collection_files.push_back(file);
    }
    // The caller's check is optional, and sees the items before the names are checked and before
    // anything loads.
    if (check)
        check(items);
    check_item_names(items, places);
    load_whole(collection_files, coll);
}

void PackSource::check_declared(const File &file, const std::vector<DefinedItem> &defined)
{
    const std::string source = file.get_place();
    std::list<const Object *> declared;
    for (const Object &object : file.objects)
        declared.push_back(&object);
    std::set<std::string> names;
    for (const DefinedItem &item : defined) {
        const std::string name = c_escape(item.name, true);
        // Each defined item uses up one declaration, so duplicates are counted. If the file
        // defines x twice and the index lists it once, the second x finds no declaration left and
        // is reported as not in the index.
        auto it = std::find_if(declared.begin(), declared.end(),
                               [&](const Object *object) { return object->name == item.name; });
        if (it == declared.end())
            throw data_error(source, item.line,
                             format("damaged pack: item \"%s\" is not in its index", name));
        if ((*it)->keyword != item.keyword)
            throw data_error(source, item.line,
                             format("damaged pack: item \"%s\" is a \"%s\", its index declares "
                                    "a \"%s\"",
                                    name, c_escape(item.keyword, true),
                                    c_escape((*it)->keyword, true)));
        declared.erase(it);
        names.insert(item.name);
    }
    if (declared.empty())
        return;
    // Only the first declaration left over is reported. If the index lists x twice and the file
    // defines it once, x is among the names seen and the message says twice; a y that was not
    // defined at all gets the other message.
    const std::string &name = declared.front()->name;
    throw data_error(source, 0,
                     format(names.count(name)
                                ? "damaged pack: its index declares item \"%s\" twice"
                                : "damaged pack: its index declares item \"%s\", which the file "
                                  "does not define",
                            c_escape(name, true)));
}

IO::Seekable *PackSource::open(const std::string &name) const
{
    auto it = files_.find(name);
    // The caller owns the stream returned and must delete it; an unknown name gives null.
    return it == files_.end() ? nullptr : it->second->open().release();
}

std::string PackSource::get_place() const
{
    std::string place;
    for (const Pack &pack : packs_)
        place += (place.empty() ? "" : " or ") + pack.path;
    return place;
}

std::string PackSource::get_file_place(const std::string &name) const
{
    auto it = files_.find(name);
    // A name that is not registered is returned as it is, so a message can still show it.
    return it == files_.end() ? name : it->second->get_place();
}

std::list<PackSource::FileInfo> PackSource::list_files() const
{
    std::list<FileInfo> infos;
    for (const auto &[name, file] : files_)
        infos.push_back(FileInfo{name, file->length});
    return infos;
}

} // namespace Qor::DataFile
