/*
 * Opens an output device, by name or the default one, and keeps its handle until destruction.
 */
#include "al/device.h"
#include "al/device_native.h"

#include <stdexcept>

namespace Qor::AL {

namespace {

std::unique_ptr<Device::Native> open_device(const char *name)
{
    ALCdevice *device = alcOpenDevice(name);
    // Throwing here leaves the constructor unfinished, so the destructor never closes a null
    // device.
    if (!device)
        throw std::runtime_error("Couldn't get OpenAL device");
    return std::make_unique<Device::Native>(Device::Native{device});
}

} // namespace

Device::Device()
    : native_(open_device(nullptr))
{}

Device::Device(const std::string &name)
    : native_(open_device(name.c_str()))
{}

Device::~Device()
{
    alcCloseDevice(native_->device);
}

} // namespace Qor::AL
