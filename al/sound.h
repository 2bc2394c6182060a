#ifndef QOR_AL_SOUND_H_
#define QOR_AL_SOUND_H_

#include "al/format.h"
#include "core/noncopyable.h"

#include <string>
#include <vector>

namespace Qor::IO {
class Seekable;
}

namespace Qor::AL {

class SoundDecoder;

// A whole sound decoded into memory.
class Sound : private NonCopyable {
public:
    // Replaces the samples with everything the decoder delivers.
    void load_decoder(SoundDecoder &decoder);
    // A failure while opening the data leaves the sound unchanged.
    void load_io(IO::Seekable &stream);
    void load_file(const std::string &name);

    int get_format() const { return format_; }
    unsigned get_frequency() const { return frequency_; }
    unsigned get_size() const { return static_cast<unsigned>(data_.size()); }
    // Null while the sound holds no samples.
    const char *get_data() const { return data_.empty() ? nullptr : data_.data(); }

private:
    int format_ = FORMAT_MONO8;
    unsigned frequency_ = 0;
    std::vector<char> data_;
};

} // namespace Qor::AL

#endif
