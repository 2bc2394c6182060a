#ifndef QOR_AL_DEVICE_H_
#define QOR_AL_DEVICE_H_

#include "core/noncopyable.h"

#include <memory>
#include <string>

namespace Qor::AL {

// An opened audio output device.
class Device : private NonCopyable {
public:
    // The default device; std::runtime_error when none opens.
    Device();
    explicit Device(const std::string &name);
    ~Device();

    // The platform handle, kept in a private record.
    struct Native;
    const Native &native() const { return *native_; }

private:
    std::unique_ptr<Native> native_;
};

} // namespace Qor::AL

#endif
