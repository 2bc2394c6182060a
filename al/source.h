#ifndef QOR_AL_SOURCE_H_
#define QOR_AL_SOURCE_H_

#include "core/noncopyable.h"

#include <vector>

namespace Qor::AL {

class Buffer;

// One sound source of the current context.
class Source : private NonCopyable {
public:
    Source();
    ~Source();

    // One of the STATE_ values of format.h; STATE_INITIAL when the query answers nothing.
    int get_state() const;

    void set_position(float x, float y, float z);
    void set_velocity(float x, float y, float z);
    void set_looping(bool looping);
    void set_gain(float gain);
    void set_rolloff_factor(float factor);

    void set_buffer(const Buffer &buffer);
    // Detaches every attached or queued buffer.
    void clear_buffers();

    void queue_buffer(const Buffer &buffer);
    // Removes the oldest processed buffer, which must be the one given.
    void unqueue_buffer(const Buffer &buffer);
    // Removes the oldest processed buffer, whoever queued it, and returns its name; 0 when no
    // buffer is processed.
    unsigned unqueue_oldest_buffer();
    void queue_buffers(const std::vector<Buffer *> &buffers);
    void unqueue_buffers(const std::vector<Buffer *> &buffers);

    int get_buffers_queued() const;
    int get_buffers_processed() const;

    void play();
    void pause();
    void stop();
    void rewind();

private:
    unsigned name_ = 0;
};

} // namespace Qor::AL

#endif
