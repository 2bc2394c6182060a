#include "datafile/collection.h"

#include "core/key_error.h"
#include "datafile/collectionsource.h"
#include "datafile/forward_reference.h"
#include "datafile/load_cycle.h"
#include "datafile/load_too_deep.h"
#include "io/seekable.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

namespace Qor::DataFile {

namespace {

// Marks a name as loading while it lives.
template <typename Mark>
class LoadingMark {
public:
    LoadingMark(std::vector<Mark> &loading, const std::string &name)
        : loading_(loading)
    {
        loading_.push_back(Mark{&name});
    }
    LoadingMark(const LoadingMark &) = delete;
    LoadingMark &operator=(const LoadingMark &) = delete;
    ~LoadingMark() { loading_.pop_back(); }

private:
    std::vector<Mark> &loading_;
};

// The mark of the name, or the end.
template <typename Marks>
auto find_mark(Marks &loading, const std::string &name)
{
    return std::find_if(loading.begin(), loading.end(),
                        [&](const auto &marked) { return *marked.name == name; });
}

} // namespace

Collection::Loader::Loader(Collection &c)
    : coll(&c)
{
    for (const auto &type : c.item_types_)
        type->add_to_loader(*this);
}

Collection::Rollback::Rollback(Collection &c)
    : coll_(c)
    , first_(c.stored_.size())
    , exceptions_(std::uncaught_exceptions())
{
    ++coll_.rollbacks_;
}

Collection::Rollback::~Rollback()
{
    std::deque<ItemMap::iterator> &stored = coll_.stored_;
    if (std::uncaught_exceptions() > exceptions_) {
        while (stored.size() > first_) {
            coll_.items_.erase(stored.back());
            stored.pop_back();
        }
    }
    // What an enclosing scope has to undo stays noted.
    if (--coll_.rollbacks_ == 0)
        stored.clear();
}

Collection::DeclaringFile::DeclaringFile(Collection &c, const std::string &name,
                                         const std::string &place)
    : coll_(c)
    , mark_(static_cast<std::size_t>(find_mark(c.loading_, name) - c.loading_.begin()))
{
    // A load outside a request has no request waiting.
    if (mark_ < coll_.loading_.size())
        coll_.loading_[mark_].file = &place;
}

Collection::DeclaringFile::~DeclaringFile()
{
    if (mark_ < coll_.loading_.size())
        coll_.loading_[mark_].file = nullptr;
}

Collection::Definition::Definition(Collection &c, const std::string &name)
    : coll_(c)
{
    const auto mark = find_mark(coll_.loading_, name);
    if (mark != coll_.loading_.end()) {
        mark->file = nullptr;
        return;
    }
    coll_.loading_.push_back(Mark{&name});
    marked_ = true;
}

Collection::Definition::~Definition()
{
    if (marked_)
        coll_.loading_.pop_back();
}

Collection::Collection() = default;

Collection::~Collection() = default;

void Collection::add_source(CollectionSource &src)
{
    sources_.push_back(&src);
}

void Collection::set_fallback(Collection *fb)
{
    for (const Collection *c = fb; c; c = c->fallback_)
        if (c == this)
            throw std::invalid_argument("Collection::set_fallback");
    fallback_ = fb;
}

const Variant &Collection::get_var(const std::string &name, const CollectionItemTypeBase *type)
{
    Collection *cur = this;
    const CollectionItemTypeBase *t = type;
    while (!cur->has(name) && t) {
        cur->make_or_load(name, *t, cur->sources_);
        if (cur->has(name) || !cur->fallback_)
            break;
        const CollectionItemTypeBase *t2 = cur->fallback_->find_equivalent_type(*t);
        if (!t2 || cur->fallback_->get_status(name, *t2) == 0)
            break;
        cur = cur->fallback_;
        t = t2;
    }
    auto it = cur->items_.find(name);
    if (it == cur->items_.end())
        throw missing_item(name);
    return it->second;
}

void Collection::make_or_load(const std::string &name, const CollectionItemTypeBase &type,
                              std::span<CollectionSource *const> sources)
{
    // Loading it again within its own load would never end.
    check_not_loading(name);
    // Each level takes its share of the stack.
    if (loading_.size() >= max_load_depth)
        throw load_too_deep(name, max_load_depth);
    const LoadingMark mark(loading_, name);
    // The items that its load brought in may refer to it.
    const Rollback rollback(*this);
    if (type.can_create()) {
        type.create_item(*this, name);
        if (has(name))
            return;
    }
    for (CollectionSource *source : sources) {
        source->load(*this, type, name);
        if (has(name))
            return;
    }
}

bool Collection::is_loading(const std::string &name) const
{
    const auto mark = find_mark(loading_, name);
    return mark != loading_.end() && !mark->file;
}

void Collection::check_not_loading(const std::string &name) const
{
    const auto first = find_mark(loading_, name);
    if (first == loading_.end())
        return;
    if (first->file)
        throw forward_reference(name, *first->file);
    std::vector<std::string> circle;
    for (auto it = first; it != loading_.end(); ++it)
        circle.push_back(*it->name);
    circle.push_back(name);
    throw load_cycle(circle);
}

key_error Collection::missing_item(const std::string &name) const
{
    std::string places;
    for (const CollectionSource *source : sources_) {
        const std::string place = source->get_place();
        if (!place.empty())
            places += (places.empty() ? "" : " or ") + place;
    }
    return places.empty() ? key_error(name) : key_error(name, places);
}

void Collection::check_definable(const std::string &name) const
{
    if (std::unique_ptr<IO::Seekable>(open_raw(name)))
        throw key_error(name);
}

int Collection::get_status(const std::string &name, const CollectionItemTypeBase &type) const
{
    const Collection *cur = this;
    const CollectionItemTypeBase *t = &type;
    while (true) {
        auto it = cur->items_.find(name);
        if (it != cur->items_.end())
            return t->check_item_type(it->second) ? 1 : 0;
        for (const CollectionSource *source : cur->sources_)
            if (source->is_name_available(*t, name))
                return 2;
        if (!cur->fallback_)
            return 0;
        t = cur->fallback_->find_equivalent_type(*t);
        if (!t)
            return 0;
        cur = cur->fallback_;
    }
}

CollectionItemTypeBase *Collection::find_equivalent_type(const CollectionItemTypeBase &other) const
{
    for (const auto &type : item_types_)
        if (type->is_same_type(other))
            return type.get();
    return nullptr;
}

std::vector<const CollectionItemTypeBase *> Collection::get_item_types() const
{
    std::vector<const CollectionItemTypeBase *> types;
    for (const auto &type : item_types_)
        types.push_back(type.get());
    return types;
}

CollectionItemTypeBase *Collection::get_type_for_item(const Variant &var) const
{
    for (const auto &type : item_types_)
        if (type->check_item_type(var))
            return type.get();
    return nullptr;
}

IO::Seekable *Collection::open_raw(const std::string &name) const
{
    for (const CollectionSource *source : sources_)
        if (IO::Seekable *stream = source->open(name))
            return stream;
    return nullptr;
}

Collection::RawFile Collection::open_file(const std::string &name) const
{
    for (const CollectionSource *source : sources_)
        if (IO::Seekable *stream = source->open(name))
            return {std::unique_ptr<IO::Seekable>(stream), source->get_file_place(name)};
    throw missing_item(name);
}

void Collection::load_all_items(const CollectionItemTypeBase &type)
{
    const Rollback rollback(*this);
    for (CollectionSource *source : sources_)
        for (const std::string &name : source->get_names(type))
            if (!has(name))
                make_or_load(name, type, {&source, 1});
}

void Collection::gather_items(std::vector<const Variant *> *vars, std::list<std::string> *names,
                              const CollectionItemTypeBase &type, bool include_sources) const
{
    for (const auto &[name, var] : items_) {
        if (!type.check_item_type(var))
            continue;
        if (vars)
            vars->push_back(&var);
        if (names)
            names->push_back(name);
    }
    if (names && include_sources)
        gather_names_from_sources(*names, type);
}

void Collection::gather_names_from_sources(std::list<std::string> &names,
                                           const CollectionItemTypeBase &type) const
{
    std::set<std::string> found;
    for (const CollectionSource *source : sources_)
        for (const std::string &name : source->get_names(type))
            if (!has(name))
                found.insert(name);
    names.insert(names.end(), found.begin(), found.end());
}

} // namespace Qor::DataFile
