/*
 * Drains a decoder into one block of samples, which replaces the sound's own only after the last
 * read, so that an exception on the way leaves the sound as it was.
 */
#include "al/sound.h"
#include "al/sounddecoder.h"

#include <algorithm>

namespace Qor::AL {

namespace {

constexpr unsigned min_growth = 65536;

} // namespace

void Sound::load_decoder(SoundDecoder &decoder)
{
    // The decoder may not know its size in advance (MP3 does not): grow while reading.
    std::vector<char> data(decoder.get_size());
    std::size_t used = 0;
    for (;;) {
        // From an unknown size the block starts at 65536 bytes and doubles to 131072 once fewer
        // than 16384 are free. A block filled to a known size grows too, so the read that finds
        // the end has room.
        if (data.size() - used < min_growth / 4)
            data.resize(std::max<std::size_t>(data.size() * 2, used + min_growth));
        unsigned n = decoder.read(data.data() + used, static_cast<unsigned>(data.size() - used));
        if (n == 0)
            break;
        used += n;
    }
    data.resize(used);
    data.shrink_to_fit();
    format_ = decoder.get_format();
    frequency_ = decoder.get_frequency();
    data_ = std::move(data);
}

void Sound::load_io(IO::Seekable &stream)
{
    load_decoder(*SoundDecoder::open_io(stream));
}

void Sound::load_file(const std::string &name)
{
    load_decoder(*SoundDecoder::open_file(name));
}

} // namespace Qor::AL
