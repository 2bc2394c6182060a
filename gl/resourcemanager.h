#ifndef QOR_GL_RESOURCEMANAGER_H_
#define QOR_GL_RESOURCEMANAGER_H_

#include "core/mutex.h"
#include "core/noncopyable.h"
#include "core/semaphore.h"
#include "core/thread.h"
#include "gl/resource.h"
#include "gl/resource_load_error.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::DataFile {
class Collection;
}

namespace Qor::GL {

class ResourceObserver;

// Loads managed resources from their files when they are used (or at once, or when asked),
// with the slow steps on a loading thread and the GL steps at tick(), and unloads them by age
// and by total size. Every public operation runs on the GL thread.
class ResourceManager : private NonCopyable {
public:
    enum LoadingPolicy {
        LOAD_IMMEDIATELY, // as soon as a location is set
        LOAD_ON_DEMAND,   // at first use
        LOAD_MANUALLY,    // only through load_resource
    };

    struct ResourceLocation {
        DataFile::Collection *collection = nullptr; // null: no location
        std::string name;
    };

    struct ResourceEntry {
        enum State {
            NOT_LOADED,
            QUEUED,        // waiting in the manager's queue
            LOADING,       // stream open, loader created
            LOAD_FINISHED, // loader complete, not finished on the GL thread yet
            LOADED,
            LOAD_ERROR, // a background step threw
        };

        explicit ResourceEntry(Resource &r);

        Resource *resource;
        ResourceLocation location;
        // The location's name when the load started, for the loading thread's errors: the
        // location may change meanwhile.
        std::string loading_name;
        bool priority;
        std::unique_ptr<IO::Seekable> io;
        std::unique_ptr<Resource::AsyncLoader> loader;
        // The loading thread sets LOAD_ERROR while the GL thread may read the state.
        std::atomic<State> state{NOT_LOADED};
        std::uint32_t last_used = 0;
        std::uint64_t data_size = 0;
        std::vector<ResourceObserver *> observers;

        void start_loading();
        // Runs the loader's steps while they need the given thread; true once complete.
        bool process(bool sync);
        void finish_loading(bool ok);
        // Ends a load as far as it got; observers are told by notify_loaded().
        void finish() { finish_loading(state == LOAD_FINISHED); }
        void notify_loaded();
        // Frees the data; the observers are told by notify_unloaded().
        void unload_data();
        void notify_unloaded();
    };

    ResourceManager();
    ~ResourceManager();

    void set_loading_policy(LoadingPolicy policy) { policy_ = policy; }
    void set_async_loads(bool async) { async_loads_ = async; }
    void set_size_limit(std::uint64_t bytes) { size_limit_ = bytes; }
    void set_min_retain_frames(unsigned frames) { min_retain_frames_ = frames; }
    void set_max_retain_frames(unsigned frames) { max_retain_frames_ = frames; }

    // key_error for a resource already managed.
    void add_resource(Resource &r);
    // key_error for a resource not managed here (as for every call taking a resource).
    ResourceEntry &get_managed_resource(const Resource &r);
    const ResourceLocation *get_resource_location(const Resource &r);
    void set_resource_location(Resource &r, const ResourceLocation &location);
    void set_resource_location(Resource &r, DataFile::Collection &c, const std::string &name);
    // Loads at once without async loads, else queues; runtime_error "no location" without one.
    void load_resource(Resource &r);
    bool is_resource_loaded(const Resource &r);
    // Called by a resource whenever it is bound.
    void resource_used(const Resource &r);
    void observe_resource(Resource &r, ResourceObserver &o);
    void unobserve_resource(Resource &r, ResourceObserver &o);
    void remove_resource(Resource &r);
    // Once per frame: finishes loads, throws the loading thread's errors one per call, starts
    // queued loads and unloads by age and by size.
    void tick();

    std::uint64_t get_total_data_size() const { return total_data_size_; }
    std::uint32_t get_frame() const { return frame_; }
    // How many loads the loading thread takes at once; adapts to its work.
    unsigned get_thread_capacity() { return thread_.get_capacity(); }

    // How the collection of a location is seen as a GL resource collection, which is built
    // later in the stack; the collection's constructor registers it.
    using ResourcesCast = const Resources *(*)(const DataFile::Collection *);
    static void set_resources_cast(ResourcesCast cast);
    // The collection as a GL resource collection, or null.
    static const Resources *as_resources(const DataFile::Collection *c);

private:
    class LoadingThread : public Thread {
    public:
        LoadingThread();
        ~LoadingThread() override;

        // Starts the entry's load; its exceptions reach the caller.
        void add_resource(ResourceEntry &e);
        // Takes the entry out of the thread; finishes it as far as it got.
        void remove_resource(ResourceEntry &e);
        // True when some entry was finished; throws the first pending error.
        bool sync();
        std::uint64_t take_loaded_size();
        bool has_capacity();
        unsigned get_capacity();
        void terminate();

    protected:
        void main() override;

    private:
        void append_async(ResourceEntry &e);
        bool take_out(ResourceEntry &e);
        void add_loaded_size(std::uint64_t size);

        Semaphore wake_{1};
        Mutex queue_mutex_;
        std::deque<ResourceEntry *> async_queue_;
        std::deque<ResourceEntry *> sync_queue_;
        unsigned capacity_ = 2;
        unsigned in_flight_ = 0;
        std::deque<resource_load_error> errors_;
        Mutex size_mutex_;
        std::uint64_t loaded_size_ = 0;
        std::atomic<bool> done_{false};
    };

    ResourceEntry *find_entry(const Resource &r);
    void load_entry(ResourceEntry &e);
    void dispatch_work();
    void start_dispatched(ResourceEntry &e);
    void check_retention();
    // The resources unloaded, whose observers are still to be told.
    std::vector<Resource *> unload_by_age();
    std::vector<Resource *> unload_by_size();
    void subtract_size(std::uint64_t size);

    LoadingPolicy policy_ = LOAD_ON_DEMAND;
    bool async_loads_ = true;
    Mutex mutex_;
    std::map<const Resource *, ResourceEntry> entries_;
    std::list<ResourceEntry *> queue_;
    std::uint64_t total_data_size_ = 0;
    std::uint64_t size_limit_ = 0;
    std::uint32_t frame_ = 0;
    unsigned min_retain_frames_ = 30;
    unsigned max_retain_frames_ = 0;
    std::uint32_t next_age_check_ = 0;
    // Last, so that it is joined before anything it uses goes away.
    LoadingThread thread_;
};

} // namespace Qor::GL

#endif
