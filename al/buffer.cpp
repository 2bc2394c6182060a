/*
 * Decodes sound files, or encoded bytes from a data file, into a temporary Sound and passes its
 * samples to alBufferData, which copies them, so the Sound can go afterwards.
 */
#include "al/buffer.h"
#include "al/sound.h"
#include "io/memory.h"

#include <AL/al.h>

namespace Qor::AL {

Buffer::Loader::Loader(Buffer &buffer)
    : buffer_(buffer)
{
    add("sound_data", &Loader::sound_data);
}

void Buffer::Loader::sound_data(const std::string &bytes)
{
    IO::Memory stream(bytes.data(), static_cast<unsigned>(bytes.size()));
    Sound sound;
    sound.load_io(stream);
    buffer_.data(sound);
}

Buffer::Buffer()
{
    // OpenAL needs a current context here, so construct a Context first.
    alGenBuffers(1, &name_);
}

Buffer::~Buffer()
{
    // Fails, keeping the buffer, while a source still uses it.
    alDeleteBuffers(1, &name_);
}

void Buffer::data(int format, const void *samples, unsigned size, unsigned frequency)
{
    alBufferData(name_, format, samples, static_cast<ALsizei>(size),
                 static_cast<ALsizei>(frequency));
}

void Buffer::data(const Sound &sound)
{
    data(sound.get_format(), sound.get_data(), sound.get_size(), sound.get_frequency());
}

void Buffer::load_file(const std::string &name)
{
    Sound sound;
    sound.load_file(name);
    data(sound);
}

} // namespace Qor::AL
