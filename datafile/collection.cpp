#include "datafile/collection.h"

#include "core/key_error.h"
#include "datafile/collectionsource.h"
#include "datafile/forward_reference.h"
#include "datafile/load_cycle.h"
#include "datafile/load_too_deep.h"
#include "datafile/parser.h"
#include "io/seekable.h"

#include <exception>
#include <functional>
#include <memory>
#include <set>

#include <algorithm>

namespace Qor::DataFile {

// A collection file that loads a statement at a time, in runs: one for each request that goes
// on with it, and one for its rest. Nothing else begins between two statements of a run, so that
// a Rollback either encloses a run or lies within one of its statements: one that fails takes
// back the runs that began after it, whose statements the file then reads again.
class Collection::FileLoad : private NonCopyable {
public:
    FileLoad(Collection &c, const void *key, const std::string &place, Opener open)
        : coll_(c)
        , key_(key)
        , place_(place)
        , open_(open)
    {}

    bool of(const Collection *c) const { return &coll_ == c; }
    bool is(const Collection *c, const void *key) const { return of(c) && key_ == key; }
    bool running() const { return running_; }
    bool ended() const { return ended_; }
    // Neither loading nor holding a statement loaded: as if never started.
    bool unstarted() const { return !running_ && loaded_ == 0; }

    void load_until(const DeclaringFile &declaring)
    {
        begin_run();
        while (!ended_ && !declaring.reached())
            step();
    }
    void load_rest()
    {
        begin_run();
        while (!ended_)
            step();
    }

    // Forgets the runs that began after the count of runs given, whose items a failed load took
    // back.
    void take_back(std::uint64_t first_run)
    {
        // A statement under way encloses the load that failed.
        if (running_)
            return;
        const auto later = std::find_if(runs_.begin(), runs_.end(),
                                        [&](const Run &run) { return run.began > first_run; });
        if (later == runs_.end())
            return;
        const std::size_t kept = later->loaded;
        runs_.erase(later, runs_.end());
        if (kept == loaded_)
            return;
        loaded_ = kept;
        close();
        ended_ = false;
    }

private:
    struct Run {
        // Of the runs on this thread, and the statements loaded before it.
        std::uint64_t began;
        std::size_t loaded;
    };

    void begin_run() { runs_.push_back(Run{++file_runs_, loaded_}); }

    void step()
    {
        if (!parser_)
            open();
        running_ = true;
        try {
            const bool loaded = loader_->load_next(*parser_);
            running_ = false;
            if (loaded) {
                ++loaded_;
            } else {
                ended_ = true;
                close();
            }
        } catch (...) {
            running_ = false;
            // Stopped part way through a statement, it reads again up to those that stay.
            close();
            throw;
        }
    }

    // Out of line: the statements it skips would take their room on the stack of every
    // request for an item of a collection file, which nest a level per file.
    [[gnu::noinline]] void open()
    {
        std::unique_ptr<IO::Seekable> stream = open_(key_);
        auto parser = std::make_unique<Parser>(*stream, place_);
        for (std::size_t n = 0; n < loaded_; ++n)
            parser->parse();
        loader_ = std::make_unique<Loader>(coll_);
        stream_ = std::move(stream);
        parser_ = std::move(parser);
    }

    void close()
    {
        loader_.reset();
        parser_.reset();
        stream_.reset();
    }

    Collection &coll_;
    const void *key_;
    const std::string place_;
    const Opener open_;
    // Off the stack, which a chain of collection files, each loading within the one before,
    // takes a level of per file.
    std::unique_ptr<IO::Seekable> stream_;
    std::unique_ptr<Parser> parser_;
    std::unique_ptr<Loader> loader_;
    // The statements whose items stay, and the runs that loaded them.
    std::size_t loaded_ = 0;
    std::vector<Run> runs_;
    bool running_ = false;
    bool ended_ = false;
};

thread_local Collection::Mark *Collection::marks_ = nullptr;
thread_local unsigned Collection::rollbacks_ = 0;
thread_local std::deque<Collection::Stored> Collection::stored_;
thread_local std::vector<std::unique_ptr<Collection::FileLoad>> Collection::file_loads_;
thread_local std::uint64_t Collection::file_runs_ = 0;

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
    , first_run_(file_runs_)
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
        // The runs of collection files that stored them go too; a file of none is as if never
        // started.
        for (const auto &file : file_loads_)
            file->take_back(first_run_);
        std::erase_if(file_loads_, [](const auto &file) { return file->unstarted(); });
    }
    // What an enclosing scope has to undo stays noted.
    if (--rollbacks_ == 0)
        stored_.clear();
}

void Collection::Rollback::load_rests() const
{
    // Within the load of an item they wait for it to end. A collection file that a caller loads
    // has no Rollback to wait for: its requests load them.
    if (marks_ && rollbacks_ > 1)
        return;
    // Each may start others, and a load that fails within one may take back some of another.
    for (std::size_t n = 0; n < file_loads_.size();) {
        if (file_loads_[n]->ended())
            ++n;
        else
            file_loads_[n]->load_rest();
    }
    // A Rollback that began before them takes back all of them, which needs no note.
    file_loads_.clear();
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
    // Gone within a load on this thread, it has nothing left to take back nor to load.
    if (rollbacks_) {
        std::erase_if(stored_, [this](const Stored &stored) { return stored.coll == this; });
        std::erase_if(file_loads_, [this](const auto &file) { return file->of(this); });
    }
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
    // The items that its load brought in may refer to it, and those of other collections too.
    const Rollback rollback;
    {
        Mark mark{this, &name, hash};
        const OnTop on_top(mark);
        if (type.can_create())
            type.create_item(*this, name);
        for (CollectionSource *source : sources) {
            if (has(name))
                break;
            source->load(*this, type, name);
        }
    }
    rollback.load_rests();
}

void Collection::load_file(const std::string &name, const void *key, const std::string &place,
                           Opener open)
{
    // Outside a request too, its rest loads before this returns, and a failure takes it back.
    const Rollback rollback;
    FileLoad &file = file_load(key, place, open);
    // Its statement under way leads here.
    if (file.running())
        throw forward_reference(name, place);
    {
        const DeclaringFile declaring(*this, name, place);
        file.load_until(declaring);
    }
    rollback.load_rests();
}

Collection::FileLoad &Collection::file_load(const void *key, const std::string &place, Opener open)
{
    for (const auto &file : file_loads_)
        if (file->is(this, key))
            return *file;
    file_loads_.push_back(std::make_unique<FileLoad>(*this, key, place, open));
    return *file_loads_.back();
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
    std::vector<std::string> circle;
    for (const Mark *mark : marks)
        circle.push_back(*mark->name);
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
