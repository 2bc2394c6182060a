#include "datafile/collection.h"

#include "core/key_error.h"
#include "datafile/collectionsource.h"
#include "datafile/forward_reference.h"
#include "datafile/load_cycle.h"
#include "datafile/load_too_deep.h"
#include "io/seekable.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <set>

namespace Qor::DataFile {

thread_local Collection::Mark *Collection::marks_ = nullptr;
thread_local unsigned Collection::rollbacks_ = 0;
thread_local std::deque<Collection::Stored> Collection::stored_;

Collection::OnTop::OnTop(Mark &mark)
{
    mark.below = marks_;
    marks_ = &mark;
}

Collection::OnTop::~OnTop()
{
    marks_ = marks_->below;
}

Collection::Loader::Loader(Collection &c)
    : coll(&c)
{
    for (const auto &type : c.item_types_)
        type->add_to_loader(*this);
}

Collection::Rollback::Rollback()
    : first_(stored_.size())
    , exceptions_(std::uncaught_exceptions())
{
    ++rollbacks_;
}

Collection::Rollback::~Rollback()
{
    if (std::uncaught_exceptions() > exceptions_) {
        while (stored_.size() > first_) {
            // Off the notes first: the item's destructor may end a collection, which drops its
            // notes.
            const Stored stored = stored_.back();
            stored_.pop_back();
            stored.coll->items_.erase(stored.item);
        }
    }
    // What an enclosing scope has to undo stays noted.
    if (--rollbacks_ == 0)
        stored_.clear();
}

Collection::DeclaringFile::DeclaringFile(const Collection &c, const std::string &name,
                                         const std::string &place)
    : mark_(c.find_mark(name, hash_of(name)))
{
    // A load outside a request has no request waiting.
    if (mark_)
        mark_->file = &place;
}

Collection::DeclaringFile::~DeclaringFile()
{
    if (mark_) {
        mark_->file = nullptr;
        mark_->reached = false;
    }
}

Collection::Definition::Definition(Collection &c, const std::string &name)
    : mark_{&c, &name, hash_of(name)}
{
    if (Mark *request = c.find_mark(name, mark_.hash))
        request->reached = true;
    else
        on_top_.emplace(mark_);
}

Collection::Collection() = default;

Collection::~Collection()
{
    // Gone within a load on this thread, it has nothing left to take back.
    if (rollbacks_)
        std::erase_if(stored_, [this](const Stored &stored) { return stored.coll == this; });
}

void Collection::store(const std::string &name, Variant item)
{
    // Noted before it is stored, so that nothing can fail once it is.
    const bool noted = rollbacks_ > 0;
    if (noted)
        stored_.push_back(Stored{this, items_.end()});
    try {
        const auto stored = items_.emplace(name, std::move(item)).first;
        if (noted)
            stored_.back().item = stored;
    } catch (...) {
        if (noted)
            stored_.pop_back();
        throw;
    }
}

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
    const std::size_t hash = hash_of(name);
    // Loading it again within its own load would never end.
    const std::size_t depth = check_not_loading(name, hash);
    // Each level takes its share of the stack, whichever collection loads.
    if (depth >= max_load_depth)
        throw load_too_deep(name, max_load_depth);
    Mark mark{this, &name, hash};
    const OnTop on_top(mark);
    // The items that its load brought in may refer to it, and those of other collections too.
    const Rollback rollback;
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
    const Mark *mark = find_mark(name, hash_of(name));
    return mark && !mark->waiting() && !has(name);
}

std::size_t Collection::hash_of(const std::string &name)
{
    return std::hash<std::string>()(name);
}

Collection::Mark *Collection::find_mark(const std::string &name, std::size_t hash) const
{
    for (Mark *mark = marks_; mark; mark = mark->below)
        if (mark->is(this, name, hash))
            return mark;
    return nullptr;
}

std::size_t Collection::check_not_loading(const std::string &name, std::size_t hash) const
{
    std::size_t depth = 0;
    for (const Mark *mark = marks_; mark; mark = mark->below, ++depth)
        if (mark->is(this, name, hash))
            throw_loading(*mark, name);
    return depth;
}

void Collection::throw_loading(const Mark &first, const std::string &name) const
{
    // The marks from the first to the top, in the order asked for.
    std::vector<const Mark *> marks;
    for (const Mark *mark = marks_; mark != &first; mark = mark->below)
        marks.push_back(mark);
    marks.push_back(&first);
    std::reverse(marks.begin(), marks.end());
    // A request that waits for its collection file to reach the item closes no circle in the
    // data: the file loads the items before it first, and one of them leads here.
    for (const Mark *mark : marks)
        if (mark->waiting())
            throw forward_reference(*mark->name, *mark->file);
    std::vector<load_cycle::Link> circle;
    for (const Mark *mark : marks) {
        // Held, it is the file that goes on loading past it that leads on.
        const bool file_goes_on = mark->file && mark->coll->has(*mark->name);
        circle.push_back({*mark->name, file_goes_on ? *mark->file : std::string()});
    }
    circle.push_back({name, std::string()});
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
    const Rollback rollback;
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
