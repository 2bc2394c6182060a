/*
 * Wraps one OpenAL source name, generated by the constructor, deleted by the destructor and passed
 * to an al call by the methods in between. Nothing else is stored, so states and counts are asked
 * of OpenAL each time, and a context has to be current throughout the object's life.
 */
#include "al/source.h"
#include "al/buffer.h"

#include <AL/al.h>

namespace Qor::AL {

namespace {

// Keeps the list's order, which becomes the playing order, and dereferences each pointer, so none
// may be null.
std::vector<ALuint> names_of(const std::vector<Buffer *> &buffers)
{
    std::vector<ALuint> names;
    names.reserve(buffers.size());
    for (const Buffer *buffer : buffers)
        names.push_back(buffer->get_name());
    return names;
}

} // namespace

Source::Source()
{
    alGenSources(1, &name_);
}

Source::~Source()
{
    alDeleteSources(1, &name_);
}

int Source::get_state() const
{
    ALint state = AL_INITIAL;
    alGetSourcei(name_, AL_SOURCE_STATE, &state);
    return state;
}

void Source::set_position(float x, float y, float z)
{
    alSource3f(name_, AL_POSITION, x, y, z);
}

void Source::set_velocity(float x, float y, float z)
{
    alSource3f(name_, AL_VELOCITY, x, y, z);
}

void Source::set_looping(bool looping)
{
    alSourcei(name_, AL_LOOPING, looping ? 1 : 0);
}

void Source::set_gain(float gain)
{
    alSourcef(name_, AL_GAIN, gain);
}

void Source::set_rolloff_factor(float factor)
{
    alSourcef(name_, AL_ROLLOFF_FACTOR, factor);
}

void Source::set_buffer(const Buffer &buffer)
{
    alSourcei(name_, AL_BUFFER, static_cast<ALint>(buffer.get_name()));
}

void Source::clear_buffers()
{
    // Name 0 stands for no buffer. OpenAL accepts this only on an initial or stopped source, which
    // is why Streamer's destructor stops the source first.
    alSourcei(name_, AL_BUFFER, 0);
}

void Source::queue_buffer(const Buffer &buffer)
{
    ALuint name = buffer.get_name();
    alSourceQueueBuffers(name_, 1, &name);
}

void Source::unqueue_buffer(const Buffer &buffer)
{
    // OpenAL writes back the name it removed; the copy keeps the buffer's own name intact.
    ALuint name = buffer.get_name();
    alSourceUnqueueBuffers(name_, 1, &name);
}

unsigned Source::unqueue_oldest_buffer()
{
    // OpenAL leaves the name as it is when it removes nothing.
    ALuint name = 0;
    alSourceUnqueueBuffers(name_, 1, &name);
    return name;
}

void Source::queue_buffers(const std::vector<Buffer *> &buffers)
{
    std::vector<ALuint> names = names_of(buffers);
    alSourceQueueBuffers(name_, static_cast<ALsizei>(names.size()), names.data());
}

void Source::unqueue_buffers(const std::vector<Buffer *> &buffers)
{
    std::vector<ALuint> names = names_of(buffers);
    // OpenAL writes the removed names over this local vector. Asking for more buffers than are
    // processed removes none.
    alSourceUnqueueBuffers(name_, static_cast<ALsizei>(names.size()), names.data());
}

int Source::get_buffers_queued() const
{
    ALint count = 0;
    alGetSourceiv(name_, AL_BUFFERS_QUEUED, &count);
    return count;
}

int Source::get_buffers_processed() const
{
    // A failed query writes nothing, so 0 keeps a caller's loop over processed buffers from
    // running.
    ALint count = 0;
    alGetSourceiv(name_, AL_BUFFERS_PROCESSED, &count);
    return count;
}

void Source::play()
{
    alSourcePlay(name_);
}

void Source::pause()
{
    alSourcePause(name_);
}

void Source::stop()
{
    // Everything still queued then counts as processed and can be unqueued.
    alSourceStop(name_);
}

void Source::rewind()
{
    alSourceRewind(name_);
}

} // namespace Qor::AL
