/*
 * Moves resources through loading and unloading, driven by use and by one tick() per frame. A load
 * waits in the manager's queue until tick() passes it to the loading thread, then travels between
 * that thread's two queues depending on which thread its next step needs, and is finished on the
 * GL thread. The same entry object is pointed to from the map, the queues and the resource, so
 * removal takes it out of the queues before erasing it. queue_mutex_ guards the thread's queues,
 * counts and errors, while mutex_ guards changes to the map. Observers are called with neither
 * lock held, as they may call back into the manager.
 */
#include "gl/resourcemanager.h"

#include "core/key_error.h"
#include "core/mutexlock.h"
#include "core/time.h"
#include "datafile/collection.h"
#include "gl/resourceobserver.h"
#include "io/seekable.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Qor::GL {

namespace {

// One cast for the whole process, shared by all managers; null until it is registered.
std::atomic<ResourceManager::ResourcesCast> resources_cast{nullptr};

} // namespace

void ResourceManager::set_resources_cast(ResourcesCast cast)
{
    resources_cast.store(cast);
}

const Resources *ResourceManager::as_resources(const DataFile::Collection *c)
{
    ResourcesCast cast = resources_cast.load();
    return cast && c ? cast(c) : nullptr;
}

// ---- entries ----

ResourceManager::ResourceEntry::ResourceEntry(Resource &r)
    : resource(&r)
    , priority(r.get_load_priority() != 0)
{}

// Opens the file and creates the loader. The state becomes LOADING at the very end, so when this
// throws the caller has to put the entry back in order.
void ResourceManager::ResourceEntry::start_loading()
{
    loading_name = location.name;
    io.reset(location.collection->open_raw(location.name));
    if (!io)
        throw resource_load_error(location.name, "open failed");
    loader.reset(resource->load(*io, as_resources(location.collection)));
    if (!loader) {
        io.reset();
        throw std::logic_error("no loader created");
    }
    state = LOADING;
}

// With a loader that reads in the background and then uploads, process(false) does the read and
// returns false, and process(true) does the upload and returns true. If the last step was a
// background one, process(true) finds LOAD_FINISHED and returns true without touching the loader.
bool ResourceManager::ResourceEntry::process(bool sync)
{
    while (state != LOAD_FINISHED) {
        if (loader->needs_sync() != sync)
            break;
        if (loader->process())
            state = LOAD_FINISHED;
    }
    return state == LOAD_FINISHED;
}

void ResourceManager::ResourceEntry::finish_loading(bool ok)
{
    // The loader goes before the stream it reads from.
    loader.reset();
    io.reset();
    if (ok) {
        state = LOADED;
        data_size = resource->get_data_size();
    } else {
        state = NOT_LOADED;
        // Frees whatever the broken-off load had already created; as NOT_LOADED, the entry can be
        // loaded again.
        resource->unload();
    }
}

void ResourceManager::ResourceEntry::notify_loaded()
{
    // A copy: an observer may unobserve itself.
    for (ResourceObserver *o : std::vector(observers))
        o->resource_loaded(*resource);
}

// Leaves data_size alone, because the callers subtract it from the total afterwards.
void ResourceManager::ResourceEntry::unload_data()
{
    resource->unload();
    state = NOT_LOADED;
}

void ResourceManager::ResourceEntry::notify_unloaded()
{
    for (ResourceObserver *o : std::vector(observers))
        o->resource_unloaded(*resource);
}

// ---- the manager ----

ResourceManager::ResourceManager()
{
    thread_.launch();
}

ResourceManager::~ResourceManager()
{
    // Joins the thread and empties its queues first, so removing an entry in mid-load below has
    // nothing to wait for.
    thread_.terminate();
    // Also releases resources added by hand, which set_manager(nullptr) would not know.
    while (!entries_.empty())
        remove_resource(*entries_.begin()->second.resource);
}

void ResourceManager::add_resource(Resource &r)
{
    MutexLock lock(mutex_);
    // Builds the entry in place, or does nothing if the resource is already there. Map nodes do
    // not move, which keeps the entry pointers held elsewhere valid.
    if (!entries_.try_emplace(&r, r).second)
        throw key_error(static_cast<const Resource *>(&r));
}

ResourceManager::ResourceEntry &ResourceManager::get_managed_resource(const Resource &r)
{
    ResourceEntry *e = find_entry(r);
    if (!e)
        throw key_error(&r);
    return *e;
}

const ResourceManager::ResourceLocation *ResourceManager::get_resource_location(const Resource &r)
{
    ResourceEntry &e = get_managed_resource(r);
    return e.location.collection ? &e.location : nullptr;
}

void ResourceManager::set_resource_location(Resource &r, const ResourceLocation &location)
{
    ResourceEntry &e = get_managed_resource(r);
    {
        // The lock ends with this block, before load_resource, whose lookup takes mutex_ again.
        MutexLock lock(mutex_);
        e.location = location;
    }
    // Data already loaded, or on its way, is not loaded anew: load_entry returns early for it.
    if (policy_ == LOAD_IMMEDIATELY)
        load_resource(r);
}

void ResourceManager::set_resource_location(Resource &r, DataFile::Collection &c,
                                            const std::string &name)
{
    set_resource_location(r, ResourceLocation{&c, name});
}

void ResourceManager::load_resource(Resource &r)
{
    load_entry(get_managed_resource(r));
}

void ResourceManager::load_entry(ResourceEntry &e)
{
    if (!e.location.collection)
        throw std::runtime_error("no location");
    // Also keeps an entry from being queued twice.
    if (e.state != ResourceEntry::NOT_LOADED)
        return;

    if (async_loads_) {
        e.state = ResourceEntry::QUEUED;
        // Priority entries go ahead of the others, and equals keep their order: with P1, n1, n2
        // waiting, a new P2 lands between P1 and n1.
        auto later = std::find_if(queue_.begin(), queue_.end(),
                                  [&e](const ResourceEntry *q) { return q->priority < e.priority; });
        queue_.insert(later, &e);
        return;
    }

    // A failed load must not leave the entry half loaded.
    try {
        e.start_loading();
        // Runs the whole load on this thread, whatever needs_sync() says.
        while (!e.loader->process()) {
        }
    } catch (...) {
        e.finish_loading(false);
        throw;
    }
    // The loader was driven directly and not through process(), so the state is set here.
    e.state = ResourceEntry::LOAD_FINISHED;
    e.finish_loading(true);
    total_data_size_ += e.data_size;
    e.notify_loaded();
}

bool ResourceManager::is_resource_loaded(const Resource &r)
{
    ResourceEntry *e = find_entry(r);
    return e && e->state == ResourceEntry::LOADED;
}

void ResourceManager::resource_used(const Resource &r)
{
    // Binds are frequent: a resource that joined through set_manager holds its entry, which
    // stays where it is until the resource leaves, both on this thread.
    ResourceEntry *e = r.manager_ == this ? static_cast<ResourceEntry *>(r.entry_) : find_entry(r);
    if (!e)
        return;
    // Applies to LOAD_IMMEDIATELY too, which brings back data that was unloaded by age or size.
    if (e->state == ResourceEntry::NOT_LOADED && policy_ != LOAD_MANUALLY)
        load_entry(*e);
    e->last_used = frame_;
    // Zero means that no check is scheduled. Used at frame 100 with 50 frames to retain, the data
    // is first too old at frame 151.
    if (max_retain_frames_ && !next_age_check_)
        next_age_check_ = frame_ + max_retain_frames_ + 1;
}

void ResourceManager::observe_resource(Resource &r, ResourceObserver &o)
{
    ResourceEntry &e = get_managed_resource(r);
    // An observer is entered once, however often it asks.
    if (std::find(e.observers.begin(), e.observers.end(), &o) == e.observers.end())
        e.observers.push_back(&o);
}

void ResourceManager::unobserve_resource(Resource &r, ResourceObserver &o)
{
    ResourceEntry &e = get_managed_resource(r);
    std::erase(e.observers, &o);
}

// The state tells where the entry is held, and so what has to let go of it. Loaded data is not
// freed here; just its size leaves the total.
void ResourceManager::remove_resource(Resource &r)
{
    ResourceEntry &e = get_managed_resource(r);
    switch (e.state.load()) {
    case ResourceEntry::QUEUED:
        queue_.remove(&e);
        break;
    case ResourceEntry::LOADING:
    case ResourceEntry::LOAD_FINISHED:
    case ResourceEntry::LOAD_ERROR:
        thread_.remove_resource(e);
        break;
    case ResourceEntry::LOADED:
        // Sizes of loads finished during this tick may not be collected yet.
        total_data_size_ += thread_.take_loaded_size();
        subtract_size(e.data_size);
        break;
    case ResourceEntry::NOT_LOADED:
        break;
    }
    // Runs while the entry still exists and mutex_ is free, so observers can still look the
    // resource up.
    for (ResourceObserver *o : std::vector(e.observers))
        o->resource_removed(r);
    {
        MutexLock lock(mutex_);
        entries_.erase(&r);
    }
    // A resource added by hand has no link back to the manager to clear.
    if (r.manager_ == this) {
        r.manager_ = nullptr;
        r.entry_ = nullptr;
    }
}

// The order matters: finishing loads frees places for queued ones, and their sizes must be in the
// total before the size limit is applied. An exception from loading skips the remaining steps for
// this frame.
void ResourceManager::tick()
{
    ++frame_;
    // The sizes of finished loads are counted also when a later step throws.
    try {
        thread_.sync();
    } catch (...) {
        total_data_size_ += thread_.take_loaded_size();
        throw;
    }
    total_data_size_ += thread_.take_loaded_size();

    if (!queue_.empty() && thread_.has_capacity())
        dispatch_work();

    std::vector<Resource *> unloaded;
    {
        MutexLock lock(mutex_);
        if (max_retain_frames_ && frame_ >= next_age_check_) {
            unloaded = unload_by_age();
            check_retention();
        }
        // A limit of zero means no limit.
        if (size_limit_) {
            std::vector<Resource *> more = unload_by_size();
            unloaded.insert(unloaded.end(), more.begin(), more.end());
        }
    }
    // Told without the lock, so that observers may call the manager, even to remove resources.
    for (Resource *r : unloaded) {
        // Looked up again because an observer called earlier in this loop may have removed it. The
        // pointer serves as a map key and is not followed.
        ResourceEntry *e = find_entry(*r);
        if (e)
            e->notify_unloaded();
    }
}

ResourceManager::ResourceEntry *ResourceManager::find_entry(const Resource &r)
{
    MutexLock lock(mutex_);
    auto i = entries_.find(&r);
    return i == entries_.end() ? nullptr : &i->second;
}

// Needs a queue that is not empty, which tick() checks.
void ResourceManager::dispatch_work()
{
    // Most recently used first. The sort is stable, so entries used in the same frame keep their
    // priority order.
    queue_.sort([](const ResourceEntry *a, const ResourceEntry *b) {
        return a->last_used > b->last_used;
    });
    // The front is the newest use, so if it is too old, so are the rest. At frame 20 a last use at
    // 9 drops the queue, while one at 10 keeps it. Dropped entries are queued again when next
    // used.
    if (queue_.front()->last_used + 10 < frame_) {
        for (ResourceEntry *e : queue_)
            e->state = ResourceEntry::NOT_LOADED;
        queue_.clear();
        return;
    }
    // Asked again each time round, as a started load takes up a place.
    while (!queue_.empty() && thread_.has_capacity()) {
        ResourceEntry *e = queue_.front();
        queue_.pop_front();
        start_dispatched(*e);
    }
}

void ResourceManager::start_dispatched(ResourceEntry &e)
{
    try {
        thread_.add_resource(e);
    } catch (...) {
        // Off the queue: loaded again at its next use.
        e.loader.reset();
        e.io.reset();
        e.state = ResourceEntry::NOT_LOADED;
        // Reaches the caller of tick(); entries still in the queue wait for a later one.
        throw;
    }
}

// Schedules the next check from the oldest use among loaded entries: 100 with 50 frames to retain
// gives 150. If nothing was used before this frame, the schedule is cleared to zero.
void ResourceManager::check_retention()
{
    std::uint32_t oldest = frame_;
    for (const auto &[r, e] : entries_)
        if (e.state == ResourceEntry::LOADED)
            oldest = std::min(oldest, e.last_used);
    next_age_check_ = oldest < frame_ ? oldest + max_retain_frames_ : 0;
}

// The caller holds mutex_, so observers are not told here; the list returned lets tick() do that
// after unlocking.
std::vector<Resource *> ResourceManager::unload_by_age()
{
    std::vector<Resource *> unloaded;
    for (auto &[r, e] : entries_) {
        if (e.state == ResourceEntry::LOADED && frame_ - e.last_used > max_retain_frames_) {
            e.unload_data();
            subtract_size(e.data_size);
            unloaded.push_back(e.resource);
        }
    }
    return unloaded;
}

// Unloads the entry with the largest age times size until the total fits. 100 frames at 3 MB weigh
// 300 and go before 40 frames at 5 MB, which weigh 200. Entries used within min_retain_frames_ are
// spared, even if the total then stays above the limit.
std::vector<Resource *> ResourceManager::unload_by_size()
{
    // A 32-bit age times a 64-bit size can exceed 64 bits.
    __extension__ using Weight = unsigned __int128;
    std::vector<Resource *> unloaded;
    while (total_data_size_ > size_limit_) {
        ResourceEntry *victim = nullptr;
        Weight heaviest = 0;
        for (auto &[r, e] : entries_) {
            std::uint32_t age = frame_ - e.last_used;
            if (e.state != ResourceEntry::LOADED || age <= min_retain_frames_)
                continue;
            Weight weight = Weight(age) * e.data_size;
            // Testing for no victim first lets an entry of weight zero be chosen as well.
            if (!victim || weight > heaviest) {
                victim = &e;
                heaviest = weight;
            }
        }
        if (!victim)
            break;
        victim->unload_data();
        subtract_size(victim->data_size);
        unloaded.push_back(victim->resource);
    }
    return unloaded;
}

void ResourceManager::subtract_size(std::uint64_t size)
{
    // Clamped, as the unsigned total would otherwise wrap round to a huge value.
    total_data_size_ -= std::min(size, total_data_size_);
}

// ---- the loading thread ----

ResourceManager::LoadingThread::LoadingThread()
    : Thread("qor loading")
{}

ResourceManager::LoadingThread::~LoadingThread()
{
    terminate();
}

void ResourceManager::LoadingThread::add_resource(ResourceEntry &e)
{
    // Done before locking, so opening the file does not hold up the loading thread. If it throws,
    // nothing has been queued or counted.
    e.start_loading();
    MutexLock lock(queue_mutex_);
    if (e.loader->needs_sync())
        sync_queue_.push_back(&e);
    else
        append_async(e);
    ++in_flight_;
}

// The caller holds queue_mutex_. A signal is needed just for an empty queue, because main() looks
// at the queue again after each entry and waits when it finds none.
void ResourceManager::LoadingThread::append_async(ResourceEntry &e)
{
    bool was_empty = async_queue_.empty();
    async_queue_.push_back(&e);
    if (was_empty)
        wake_.signal();
}

void ResourceManager::LoadingThread::remove_resource(ResourceEntry &e)
{
    // The head of the async queue may be in the loading thread's hands: wait for it to let go.
    while (!take_out(e))
        Time::sleep(Time::msec);
    // Its size was never counted and it leaves the manager now, so it is not counted either.
    e.finish();
    // A load that was complete but not yet finished becomes LOADED here, and its observers hear of
    // that before they hear of the removal.
    if (e.state == ResourceEntry::LOADED)
        e.notify_loaded();
}

// False while the entry heads the async queue, since main() works on the head without the lock.
// True once the entry is in neither queue, including when it was in none to begin with.
bool ResourceManager::LoadingThread::take_out(ResourceEntry &e)
{
    MutexLock lock(queue_mutex_);
    if (!async_queue_.empty() && async_queue_.front() == &e)
        return false;
    for (auto *queue : {&async_queue_, &sync_queue_}) {
        auto i = std::find(queue->begin(), queue->end(), &e);
        if (i != queue->end()) {
            queue->erase(i);
            --in_flight_;
            break;
        }
    }
    return true;
}

bool ResourceManager::LoadingThread::sync()
{
    {
        MutexLock lock(queue_mutex_);
        if (!errors_.empty()) {
            // Copied out before its slot is popped. The failed entry itself stays in the sync
            // queue until a call that finds no pending error.
            resource_load_error error = errors_.front();
            errors_.pop_front();
            throw error;
        }
        // All places taken with nothing left for the loading thread means it is idle, so one more
        // load is allowed. More than two entries waiting for it lower the capacity again, but not
        // below 2.
        if (async_queue_.empty() && in_flight_ == capacity_)
            ++capacity_;
        else if (async_queue_.size() > 2 && capacity_ > 2)
            --capacity_;
    }

    bool finished = false;
    while (true) {
        ResourceEntry *e;
        {
            MutexLock lock(queue_mutex_);
            if (sync_queue_.empty())
                break;
            e = sync_queue_.front();
        }
        // The next step belongs to the loading thread, so the entry changes queues. It remains in
        // flight, and in_flight_ is left as it is.
        if (e->state != ResourceEntry::LOAD_ERROR && !e->process(true)) {
            MutexLock lock(queue_mutex_);
            sync_queue_.pop_front();
            append_async(*e);
            continue;
        }
        {
            // Off the queue before the observers run: they may remove resources.
            MutexLock lock(queue_mutex_);
            sync_queue_.pop_front();
            --in_flight_;
        }
        // Turns LOAD_FINISHED into LOADED, and LOAD_ERROR into NOT_LOADED with the partial data
        // freed.
        e->finish();
        finished = true;
        if (e->state == ResourceEntry::LOADED) {
            add_loaded_size(e->data_size);
            e->notify_loaded(); // may remove the resource: e is not used after this
        }
    }
    return finished;
}

void ResourceManager::LoadingThread::add_loaded_size(std::uint64_t size)
{
    MutexLock lock(size_mutex_);
    loaded_size_ += size;
}

std::uint64_t ResourceManager::LoadingThread::take_loaded_size()
{
    MutexLock lock(size_mutex_);
    // Reset to zero on reading, so that a size is added to the total once.
    return std::exchange(loaded_size_, 0);
}

bool ResourceManager::LoadingThread::has_capacity()
{
    MutexLock lock(queue_mutex_);
    return capacity_ > in_flight_;
}

unsigned ResourceManager::LoadingThread::get_capacity()
{
    MutexLock lock(queue_mutex_);
    return capacity_;
}

void ResourceManager::LoadingThread::terminate()
{
    // Set before the signal, so that a waiting main() wakes up to see it. The queues are cleared
    // after the join, when nothing else uses them.
    done_ = true;
    wake_.signal();
    join();
    MutexLock lock(queue_mutex_);
    async_queue_.clear();
    sync_queue_.clear();
}

void ResourceManager::LoadingThread::main()
{
    while (!done_) {
        ResourceEntry *e = nullptr;
        {
            MutexLock lock(queue_mutex_);
            // The entry stays at the head while it is worked on, which is how take_out() knows to
            // wait.
            if (!async_queue_.empty())
                e = async_queue_.front();
        }
        if (!e) {
            wake_.wait();
            continue;
        }
        try {
            // The result is not needed: complete or stopped at a GL step, the entry goes to the
            // sync queue next.
            e->process(false);
        } catch (const std::exception &ex) {
            MutexLock lock(queue_mutex_);
            errors_.emplace_back(e->loading_name, ex);
            // Set before the entry reaches the sync queue, so sync() skips its remaining steps and
            // finishes it as failed.
            e->state = ResourceEntry::LOAD_ERROR;
        } catch (...) {
            // Anything else would end the thread and leave the entry held for ever.
            MutexLock lock(queue_mutex_);
            errors_.emplace_back(e->loading_name, "unknown exception");
            e->state = ResourceEntry::LOAD_ERROR;
        }
        MutexLock lock(queue_mutex_);
        // Still the same entry: additions go to the back, and take_out() leaves the head alone.
        async_queue_.pop_front();
        sync_queue_.push_back(e);
    }
}

} // namespace Qor::GL
