#ifndef QOR_AL_CONTEXT_H_
#define QOR_AL_CONTEXT_H_

#include "core/noncopyable.h"

namespace Qor::AL {

class Device;

// An audio context on a device, made current when created. Destroy it before its device.
class Context : private NonCopyable {
public:
    // std::runtime_error when the context cannot be created.
    explicit Context(const Device &device);
    ~Context();

private:
    void *context_;
};

} // namespace Qor::AL

#endif
