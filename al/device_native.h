#ifndef QOR_AL_DEVICE_NATIVE_H_
#define QOR_AL_DEVICE_NATIVE_H_

// Private to the audio library.

#include "al/device.h"

#include <AL/alc.h>

namespace Qor::AL {

struct Device::Native {
    ALCdevice *device;
};

} // namespace Qor::AL

#endif
