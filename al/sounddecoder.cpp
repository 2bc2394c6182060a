/*
 * Chooses a decoder by the stream's first bytes and translates between sample formats and their
 * sizes and channel counts. Opening a file goes through the same choice as opening a stream, and
 * then hands the file to the decoder. The format functions share one set of four formats and throw
 * for the rest.
 */
#include "al/sounddecoder.h"
#include "al/mp3decoder.h"
#include "al/unsupported_sound.h"
#include "io/bufferedfile.h"
#include "io/readfully.h"

#include <cstdio>
#include <stdexcept>

namespace Qor::AL {

namespace {

constexpr unsigned signature_size = 8;

// Each piece needs four chars: a space, two digits and the terminator. The cast keeps a byte such
// as FF from being sign-extended.
std::string hex_bytes(const char (&bytes)[signature_size])
{
    std::string text;
    for (unsigned i = 0; i < signature_size; ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X",
                      static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return text;
}

} // namespace

// The source is a member of this base class, so a derived decoder's destructor runs before the
// file is destroyed.
SoundDecoder::~SoundDecoder() = default;

std::unique_ptr<SoundDecoder> SoundDecoder::open_io(IO::Seekable &stream)
{
    // Bytes beyond a short stream stay zero, so that the message is deterministic.
    char signature[signature_size] = {};
    const unsigned got = IO::read_fully(stream, signature, signature_size);
    // Back to the start before the choice, so that the decoder sees the signature bytes again and
    // a refused stream is left at its beginning.
    stream.seek(0, IO::S_BEG);
    // Only the bytes really read are judged; the zeros that fill up a short signature serve the
    // message alone.
    if (Mp3Decoder::detect(std::string(signature, got)))
        return std::make_unique<Mp3Decoder>(stream);
    throw unsupported_sound(hex_bytes(signature));
}

std::unique_ptr<SoundDecoder> SoundDecoder::open_file(const std::string &name)
{
    // The decoder refers to the file object, which stays where it is when its pointer moves into
    // source. If open_io throws, the local pointer still owns the file and closes it.
    auto file = std::make_unique<IO::BufferedFile>(name);
    std::unique_ptr<SoundDecoder> decoder = open_io(*file);
    decoder->source = std::move(file);
    return decoder;
}

int SoundDecoder::create_format(unsigned sample_size, unsigned n_channels)
{
    if (sample_size == 1 && n_channels == 1)
        return FORMAT_MONO8;
    if (sample_size == 2 && n_channels == 1)
        return FORMAT_MONO16;
    if (sample_size == 1 && n_channels == 2)
        return FORMAT_STEREO8;
    if (sample_size == 2 && n_channels == 2)
        return FORMAT_STEREO16;
    throw std::invalid_argument("create_format");
}

unsigned SoundDecoder::get_sample_size(int format)
{
    switch (format) {
    case FORMAT_MONO8:
    case FORMAT_STEREO8:
        return 1;
    case FORMAT_MONO16:
    case FORMAT_STEREO16:
        return 2;
    default:
        throw std::invalid_argument("get_sample_size");
    }
}

unsigned SoundDecoder::get_n_channels(int format)
{
    switch (format) {
    case FORMAT_MONO8:
    case FORMAT_MONO16:
        return 1;
    case FORMAT_STEREO8:
    case FORMAT_STEREO16:
        return 2;
    default:
        throw std::invalid_argument("get_n_channels");
    }
}

// The bytes of one sample across all channels: 2 * 2 = 4 for FORMAT_STEREO16.
unsigned SoundDecoder::get_unit_size(int format)
{
    return get_sample_size(format) * get_n_channels(format);
}

} // namespace Qor::AL
