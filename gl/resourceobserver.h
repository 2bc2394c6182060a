#ifndef QOR_GL_RESOURCEOBSERVER_H_
#define QOR_GL_RESOURCEOBSERVER_H_

namespace Qor::GL {

class Resource;

// Told by a resource manager about the resources it observes.
class ResourceObserver {
public:
    virtual ~ResourceObserver() = default;

    virtual void resource_loaded(Resource &) {}
    virtual void resource_unloaded(Resource &) {}
    virtual void resource_removed(Resource &) {}
};

} // namespace Qor::GL

#endif
