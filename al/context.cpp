/*
 * Creates an OpenAL context with default attributes on an opened device and makes it current for
 * the whole process, so later al calls act on it.
 */
#include "al/context.h"
#include "al/device_native.h"

#include <AL/alc.h>

#include <stdexcept>

namespace Qor::AL {

Context::Context(const Device &device)
{
    ALCcontext *context = alcCreateContext(device.native().device, nullptr);
    if (!context)
        throw std::runtime_error("Couldn't create OpenAL context");
    alcMakeContextCurrent(context);
    // Held as void * so that the header needs no alc.h.
    context_ = context;
}

Context::~Context()
{
    auto *context = static_cast<ALCcontext *>(context_);
    // OpenAL refuses to destroy the current context.
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

} // namespace Qor::AL
