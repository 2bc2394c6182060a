#ifndef QOR_AL_BUFFER_H_
#define QOR_AL_BUFFER_H_

#include "core/noncopyable.h"
#include "datafile/loader.h"

#include <string>

namespace Qor::AL {

class Sound;

// One buffer of sample data of the current context.
class Buffer : private NonCopyable {
public:
    // Fills a buffer from a data file: "sound_data" with the bytes of an encoded sound file.
    class Loader : public DataFile::Loader {
    public:
        explicit Loader(Buffer &buffer);

    private:
        void sound_data(const std::string &bytes);

        Buffer &buffer_;
    };

    Buffer();
    ~Buffer();

    // Copies size bytes of samples in format (FORMAT_ of format.h) at frequency Hz.
    void data(int format, const void *samples, unsigned size, unsigned frequency);
    void data(const Sound &sound);
    // Decodes a whole sound file into the buffer.
    void load_file(const std::string &name);

    unsigned get_name() const { return name_; }

private:
    unsigned name_ = 0;
};

} // namespace Qor::AL

#endif
