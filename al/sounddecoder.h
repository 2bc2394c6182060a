#ifndef QOR_AL_SOUNDDECODER_H_
#define QOR_AL_SOUNDDECODER_H_

#include "al/format.h"
#include "core/noncopyable.h"
#include "io/seekable.h"

#include <memory>
#include <string>

namespace Qor::AL {

// Encoded sound read as raw PCM in one of the FORMAT_ sample formats.
class SoundDecoder : private NonCopyable {
public:
    virtual ~SoundDecoder();

    // A decoder for the stream, chosen by its first bytes; the stream stays the caller's and
    // must outlive the decoder. unsupported_sound when no decoder knows the data.
    static std::unique_ptr<SoundDecoder> open_io(IO::Seekable &stream);
    // As open_io on a file, which the decoder then owns.
    static std::unique_ptr<SoundDecoder> open_file(const std::string &name);

    void rewind() { seek(0); }
    // Moves to a byte offset of the decoded output.
    virtual void seek(unsigned offset) = 0;
    // Fills up to size bytes; 0 when nothing more can be decoded.
    virtual unsigned read(char *buffer, unsigned size) = 0;

    int get_format() const { return format; }
    unsigned get_frequency() const { return frequency; }
    // Total output size in bytes, 0 when unknown.
    unsigned get_size() const { return size; }
    bool is_eof() const { return eof; }

    // std::invalid_argument naming the function for anything outside the four formats.
    static int create_format(unsigned sample_size, unsigned n_channels);
    static unsigned get_sample_size(int format);
    static unsigned get_n_channels(int format);
    static unsigned get_unit_size(int format);

protected:
    SoundDecoder() = default;

    std::unique_ptr<IO::Seekable> source;
    unsigned frequency = 0;
    unsigned size = 0;
    int format = FORMAT_MONO8;
    bool eof = false;
};

} // namespace Qor::AL

#endif
