#ifndef QOR_AL_STREAMER_H_
#define QOR_AL_STREAMER_H_

#include "core/noncopyable.h"

#include <deque>
#include <memory>
#include <vector>

namespace Qor::AL {

class Buffer;
class Source;
class SoundDecoder;

// Keeps a source fed from a decoder through a short queue of buffers, refilled by tick from
// the frame loop. The caller keeps the source and the decoder alive while they are used.
class Streamer : private NonCopyable {
public:
    static constexpr unsigned max_buffers = 4;

    explicit Streamer(Source &source);
    ~Streamer();

    void play(SoundDecoder &decoder);
    // Forgets the decoder and stops the source; the next tick removes the played buffers.
    void stop();
    // Removes finished buffers, restarts the source after an underrun and tops the queue up.
    void tick();

    std::size_t get_buffer_count() const { return buffers_.size(); }

private:
    void unqueue_processed();
    void refill();
    // Queues the chunk's bytes on the source in a spare buffer or a new one.
    void queue_chunk();
    // Reads on into the chunk until it is full or the decoder gives nothing more.
    void fill_chunk();

    Source *source_;
    SoundDecoder *decoder_ = nullptr;
    // Queued on the source, oldest first.
    std::deque<std::unique_ptr<Buffer>> buffers_;
    // Played and unqueued, for the next refills.
    std::vector<std::unique_ptr<Buffer>> spare_buffers_;
    std::vector<char> chunk_;
    // Bytes of the chunk decoded and not yet queued: a read or a queueing that throws leaves
    // them for the next refill, since the decoder has moved past them.
    unsigned chunk_filled_ = 0;
};

} // namespace Qor::AL

#endif
