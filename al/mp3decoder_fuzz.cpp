// MP3 data from outside: detected, decoded, sought and decoded again. Unknown data is
// unsupported_sound, data without a frame std::runtime_error "no mp3 data" and a fatal
// decoding error mp3_error.

#include "al/mp3_error.h"
#include "al/sounddecoder.h"
#include "al/unsupported_sound.h"
#include "io/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

using namespace Qor::AL;

// Reads at most limit bytes of output.
unsigned long drain(SoundDecoder &decoder, unsigned long limit)
{
    char buffer[4099];
    unsigned long total = 0;
    while (total < limit) {
        unsigned n = decoder.read(buffer, sizeof buffer);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

void decode(Qor::IO::Memory &in)
{
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(in);
    unsigned long total = drain(*decoder, 1ul << 22);
    decoder->seek(static_cast<unsigned>(total / 2));
    drain(*decoder, 1ul << 16);
    decoder->seek(static_cast<unsigned>(total + 4096));
    drain(*decoder, 1ul << 16);
    decoder->rewind();
    drain(*decoder, 1ul << 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > std::numeric_limits<unsigned>::max())
        return 0;
    Qor::IO::Memory in(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    try {
        decode(in);
    } catch (const unsupported_sound &) {
    } catch (const mp3_error &) {
    } catch (const std::runtime_error &e) {
        if (std::strcmp(e.what(), "no mp3 data") != 0)
            throw;
    }
    return 0;
}
