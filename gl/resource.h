#ifndef QOR_GL_RESOURCE_H_
#define QOR_GL_RESOURCE_H_

#include "core/noncopyable.h"

#include <cstdint>

namespace Qor::IO {
class Seekable;
}

namespace Qor::GL {

class ResourceManager;
class Resources;

// A GL object whose data can be loaded from a file and unloaded again while the object stays.
class Resource : private NonCopyable {
public:
    // One load in progress, in steps.
    class AsyncLoader {
    public:
        virtual ~AsyncLoader() = default;
        // The next step must run on the GL thread.
        virtual bool needs_sync() const = 0;
        // Runs the next step; true when the load is complete.
        virtual bool process() = 0;
    };

    Resource() = default;
    // Removes the resource from its manager. Derived resources call set_manager(nullptr) in
    // their own destructor, before their data goes away.
    virtual ~Resource();

    virtual int get_load_priority() const { return 0; }
    // A new loader reading the data from io (res is the collection when it is a GL resource
    // collection); may return null.
    virtual AsyncLoader *load(IO::Seekable &io, const Resources *res) = 0;
    // True without a manager; with one, once the manager has loaded it.
    virtual bool is_loaded() const;
    virtual std::uint64_t get_data_size() const = 0;
    // Frees the data and keeps the object usable.
    virtual void unload() = 0;

    // Leaves the old manager (if any) and joins the new one (if not null).
    void set_manager(ResourceManager *manager);
    ResourceManager *get_manager() const { return manager_; }

private:
    friend class ResourceManager;

    ResourceManager *manager_ = nullptr;
    void *entry_ = nullptr; // the manager's ResourceManager::ResourceEntry
};

} // namespace Qor::GL

#endif
