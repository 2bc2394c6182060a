#ifndef QOR_DATAFILE_COLLECTION_H_
#define QOR_DATAFILE_COLLECTION_H_

#include "core/key_error.h"
#include "core/noncopyable.h"
#include "core/refptr.h"
#include "core/variant.h"
#include "datafile/collectionitemtypebase.h"
#include "datafile/loader.h"
#include "io/seekable.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Qor::DataFile {

class CollectionSource;
template <typename T>
class CollectionItemType;

// Named, shared items of registered types, filled on demand: get<T>(name) returns the item
// held, else one the type's creator makes, else one the sources load, else one from the
// fallback collection. Items belong to the collection and are never removed or replaced, but
// for those that a load which then failed stored (see Rollback).
//
// The loads under way on a thread are one nest, whichever collections make them: its depth is
// limited as a whole, a circle through several collections is named as such, and a request
// that fails takes back what every collection stored during it. A collection is used from one
// thread at a time; others may load at once on other threads.
//
// An owner registers its item types, usually in its constructor:
//
//     add_type<Texture2D>().keyword("texture2d").base<Texture>();
//     add_type<Mesh>().keyword("mesh").creator(&Resources::make_mesh);
class Collection : private NonCopyable {
    struct Mark;
    class FileLoad;

public:
    // The loader of collection files: each top-level statement names a type keyword and an
    // item name, and its block holds the item's statements. Sees the item types registered
    // before it was built. A name that a source has a file of is a key_error at its statement,
    // as a name defined twice is: the item would hide the file, and where the file is asked
    // for as another type, the lookup would fail as a type mismatch naming neither.
    class Loader : public DataFile::Loader {
    public:
        explicit Loader(Collection &c);

        // The action of every type keyword.
        template <typename T>
        void item(const std::string &name);

    protected:
        Collection *coll;
    };

    // T's loader bound to an item being loaded, and to the collection when T's loader takes one.
    template <typename T,
              bool WithCollection = std::is_constructible_v<typename T::Loader, T &, Collection &>>
    class ItemLoader : public T::Loader {
    public:
        ItemLoader(T &item, Collection &c)
            : T::Loader(item, c)
        {}
    };
    template <typename T>
    class ItemLoader<T, false> : public T::Loader {
    public:
        ItemLoader(T &item, Collection &)
            : T::Loader(item)
        {}
    };

    // Undoes a load that fails part way: the items stored on this thread while it lives, in
    // every collection and by whatever loads them, are removed again, newest first, when an
    // exception leaves it. Those are the items that the load and the items it brought in refer
    // to, and no one else has them yet; the next request then loads them as fresh collections
    // would. An item that another collection stored during the load may refer to one of them,
    // so it goes too. Scopes nest.
    class Rollback : private NonCopyable {
    public:
        Rollback();
        ~Rollback();

        // Where its load ends: unless the load of an item still encloses it on this thread,
        // loads the rests of the collection files that loads within it started (see
        // load_file), which its failure then takes back too.
        void load_rests() const;

    private:
        std::size_t first_;
        std::uint64_t first_run_;
        int exceptions_;
    };

    // A file's bytes and where they were read.
    struct RawFile {
        std::unique_ptr<IO::Seekable> stream;
        std::string place;
    };

    // Opens anew the file of a source that the key tells.
    using Opener = std::unique_ptr<IO::Seekable> (*)(const void *key);

    Collection();
    virtual ~Collection();

    // The type of class T, registered now unless it was before: a set-up chain that failed
    // part way then completes when it runs again, as its calls add nothing twice.
    template <typename T>
    CollectionItemType<T> &add_type();
    // Sources are asked in the order added; they must outlive the collection.
    void add_source(CollectionSource &src);
    // Consulted for names that neither this collection nor its sources have. A chain of
    // fallbacks that leads back here is refused with std::invalid_argument.
    void set_fallback(Collection *fb);

    // The most loads nested in one another on a thread: each item asked for within the load
    // of another, or within the statement of a collection file's item, is one level deeper,
    // whichever collection (a fallback, another collection that a creator asks) it is of.
    // Within the main thread's stack with room to spare, from every source.
    static constexpr std::size_t max_load_depth = 512;

    // The item of class T (or a class derived from it) named name: key_error when no one has
    // it (naming the places that the sources tell, such as a pack's path), type_mismatch when
    // it is stored with a type that cannot give a T, load_cycle when its own load asks for it,
    // directly or through the items it asks for, forward_reference when it is asked for while
    // the collection file that declares it loads, before its statement (also where that file
    // loads within a circle that it closes), and load_too_deep when it is asked for
    // max_load_depth loads deep. When it returns, the collection files that its load started
    // have loaded whole (see load_file). A request that fails takes back the items that its
    // load stored, in every collection (see Rollback): asked again, it fails the same way.
    template <typename T>
    T &get(const std::string &name)
    {
        return *extract<T>(get_var(name, get_type<T>(name)));
    }

    // The type that serves T for the name: the type of class T, else among the types that
    // give T as a base the first whose suffix the name has, else the last of them.
    template <typename T>
    CollectionItemTypeBase *get_type(const std::string &name) const;

    template <typename T>
    T *extract(const Variant &var) const;

    // Stores a new item, which the collection owns once this returns. On every failure (a null
    // item, key_error for a taken name, out of memory) the item stays the caller's.
    template <typename T>
    void add(const std::string &name, T *item);

    // Finds, makes or loads the item; type may be null (then only stored items are found).
    const Variant &get_var(const std::string &name, const CollectionItemTypeBase *type);
    // Whether the item is being made or loaded, on a request or as a collection file's
    // statement, so that a loader can refuse a circle in its own terms. An item held is not.
    bool is_loading(const std::string &name) const;
    // 1 stored with that type, 2 obtainable from a source, 0 otherwise.
    int get_status(const std::string &name, const CollectionItemTypeBase &type) const;
    CollectionItemTypeBase *find_equivalent_type(const CollectionItemTypeBase &other) const;
    // In registration order.
    std::vector<const CollectionItemTypeBase *> get_item_types() const;
    CollectionItemTypeBase *get_type_for_item(const Variant &var) const;

    // The raw bytes of a named file from the first source that has it, owned by the caller;
    // null when none has it. The fallback is not asked.
    IO::Seekable *open_raw(const std::string &name) const;
    // The same with where the source read it ("./data/x.seq", "show.qdp/x.seq", or the name
    // itself), for the errors of its reader to name; key_error naming the sources' places, as
    // for an item, when none has it.
    RawFile open_file(const std::string &name) const;

    // For a source: loads the collection file that open opens, read as place (key tells it
    // from the source's other files), for the request of its item name. The file loads up to
    // the item's statement, and its rest once the loads that were under way on the thread when
    // it started have ended, before the outermost request returns (see Rollback::load_rests):
    // a later statement may name one of those items, which would close a circle that is not in
    // the data. Asked meanwhile for a later item, the file goes on to its statement; asked, while
    // one of its statements loads, for an item that it has not reached, it is a
    // forward_reference naming the file.
    void load_file(const std::string &name, const void *key, const std::string &place, Opener open);

    // Makes or loads every item of the type that a source lists; a failure takes back all
    // that it stored.
    void load_all_items(const CollectionItemTypeBase &type);
    // The stored items of a type in name order; with include_sources, names also gets the
    // names the sources could still supply.
    void gather_items(std::vector<const Variant *> *vars, std::list<std::string> *names,
                      const CollectionItemTypeBase &type, bool include_sources) const;
    // Appends, sorted and once each, the names the sources list for the type that are not
    // stored.
    void gather_names_from_sources(std::list<std::string> &names,
                                   const CollectionItemTypeBase &type) const;

private:
    using ItemMap = std::map<std::string, Variant>;

    // A name being made or loaded on this thread, or a collection file's statement loading.
    struct Mark {
        const Collection *coll;
        const std::string *name;
        // Of the name: the marks that a lookup passes mostly differ in it.
        std::size_t hash;
        Mark *below = nullptr;
        // The place of the collection file that loads the item for its request.
        const std::string *file = nullptr;
        // Whether that file has reached the item's statement.
        bool reached = false;

        bool is(const Collection *c, const std::string &n, std::size_t h) const
        {
            return hash == h && coll == c && *name == n;
        }
        // The request waits for its collection file to reach the item's statement.
        bool waiting() const { return file && !reached; }
    };

    // An item stored while a Rollback lives on this thread.
    struct Stored {
        Collection *coll;
        ItemMap::iterator item;
    };

    bool has(const std::string &name) const { return items_.count(name) > 0; }
    // Stores the item, noted for the Rollbacks that live; on failure it stores nothing.
    void store(const std::string &name, Variant item);
    // The load of the file that this collection started on this thread, or a new one.
    FileLoad &file_load(const void *key, const std::string &place, Opener open);
    // key_error with the name when a source has a file of that name.
    void check_definable(const std::string &name) const;
    // For a name that no one has: key_error with the name and the sources' places.
    key_error missing_item(const std::string &name) const;
    // Makes the item with the type's creator, else loads it from the first of the sources that
    // has it; marked as loading meanwhile, and undone when it fails.
    void make_or_load(const std::string &name, const CollectionItemTypeBase &type,
                      std::span<CollectionSource *const> sources);
    static std::size_t hash_of(const std::string &name);
    // The mark of this collection's item of that name (of that hash) on this thread, or null.
    Mark *find_mark(const std::string &name, std::size_t hash) const;
    // The loads nested on this thread, unless the name is loading: then load_cycle naming the
    // circle, or forward_reference where its request, or one in the circle, waits for the
    // statement of a collection file that loads.
    std::size_t check_not_loading(const std::string &name, std::size_t hash) const;
    [[noreturn]] void throw_loading(const Mark &first, const std::string &name) const;

    // Puts the mark on top of this thread's marks while it lives.
    class OnTop : private NonCopyable {
    public:
        explicit OnTop(Mark &mark);
        ~OnTop();
    };

    // Notes, while it lives, that the item asked for (name, whose request is under way) loads
    // with the collection file of that place, which declares it further on: asked for again
    // before the file reaches its statement, it is a forward_reference naming the file, not a
    // circle.
    class DeclaringFile : private NonCopyable {
    public:
        DeclaringFile(const Collection &c, const std::string &name, const std::string &place);
        ~DeclaringFile();

        // Whether the file has loaded the item's statement; never outside a request, which
        // waits for the whole file.
        bool reached() const { return mark_ && mark_->reached; }

    private:
        Mark *mark_;
    };

    // Marks the item of a collection file's statement as loading while it lives, unless its
    // request marked it, which then no longer waits for it.
    class Definition : private NonCopyable {
    public:
        Definition(Collection &c, const std::string &name);

    private:
        Mark mark_;
        std::optional<OnTop> on_top_;
    };

    std::vector<std::unique_ptr<CollectionItemTypeBase>> item_types_;
    ItemMap items_;
    std::vector<CollectionSource *> sources_;
    Collection *fallback_ = nullptr;

    // This thread's marks, the newest on top: as many as the loads nested.
    static thread_local Mark *marks_;
    // This thread's Rollbacks that live, and the items stored meanwhile, in order. Grown in
    // small blocks: the large block that a vector doubles to costs the allocator more than the
    // rest of the notes.
    static thread_local unsigned rollbacks_;
    static thread_local std::deque<Stored> stored_;
    // The collection files that requests started while Rollbacks live on this thread, in the
    // order started, and the runs of their statements begun so far, which tell a Rollback the
    // runs that it takes back.
    static thread_local std::vector<std::unique_ptr<FileLoad>> file_loads_;
    static thread_local std::uint64_t file_runs_;
};

template <typename T>
CollectionItemType<T> &Collection::add_type()
{
    for (const auto &type : item_types_)
        if (auto *registered = dynamic_cast<CollectionItemType<T> *>(type.get()))
            return *registered;
    auto type = std::make_unique<CollectionItemType<T>>();
    CollectionItemType<T> &added = *type;
    item_types_.push_back(std::move(type));
    return added;
}

template <typename T>
CollectionItemTypeBase *Collection::get_type(const std::string &name) const
{
    for (const auto &type : item_types_)
        if (dynamic_cast<const CollectionItemType<T> *>(type.get()))
            return type.get();
    CollectionItemTypeBase *last = nullptr;
    for (const auto &type : item_types_) {
        if (!type->template find_extractor<T>())
            continue;
        if (!name.empty() && type->match_name(name))
            return type.get();
        last = type.get();
    }
    return last;
}

template <typename T>
T *Collection::extract(const Variant &var) const
{
    if (var.check_type<RefPtr<T>>())
        return var.value<RefPtr<T>>().get();
    if (const CollectionItemTypeBase *type = get_type_for_item(var)) {
        if (auto *extractor = type->template find_extractor<T>()) {
            if (T *item = extractor->extract(var))
                return item;
        }
    }
    // Reports the held type against RefPtr<T>.
    return var.value<RefPtr<T>>().get();
}

template <typename T>
void Collection::add(const std::string &name, T *item)
{
    if (!item)
        throw std::invalid_argument("Collection::add(item)");
    if (has(name))
        throw key_error(name);
    // Not owned until it is stored, so that no failure deletes it.
    RefPtr<T> ref = RefPtr<T>::unowned(item);
    store(name, Variant(ref));
    ref.take_ownership();
}

template <typename T>
void Collection::Loader::item(const std::string &name)
{
    coll->check_definable(name);
    const Definition definition(*coll, name);
    std::unique_ptr<T> obj(new T());
    ItemLoader<T> loader(*obj, *coll);
    load_sub(loader);
    coll->add<T>(name, obj.get());
    obj.release();
}

} // namespace Qor::DataFile

#include "datafile/collectionitemtype.h"

#endif
