#include "al/streamer.h"
#include "al/buffer.h"
#include "al/format.h"
#include "al/sounddecoder.h"
#include "al/source.h"

#include <algorithm>
#include <vector>

namespace Qor::AL {

Streamer::Streamer(Source &source)
    : source_(&source)
{}

Streamer::~Streamer()
{
    source_->stop();
    source_->clear_buffers();
}

void Streamer::play(SoundDecoder &decoder)
{
    decoder_ = &decoder;
    chunk_filled_ = 0;
    tick();
    source_->play();
}

void Streamer::stop()
{
    decoder_ = nullptr;
    chunk_filled_ = 0;
    source_->stop();
}

void Streamer::tick()
{
    unqueue_processed();
    if (!decoder_)
        return;
    refill();
    // After the refill: a stopped source counts everything queued as processed, so buffers
    // queued for a later restart would be thrown away unplayed by the next tick.
    int state = source_->get_state();
    if (state != STATE_PLAYING && state != STATE_PAUSED)
        source_->play();
    if (decoder_->is_eof())
        decoder_ = nullptr;
}

void Streamer::unqueue_processed()
{
    // OpenAL removes the oldest processed buffer, which may be one that another party queued
    // before ours: only buffers of this list come back as spares.
    for (int n = source_->get_buffers_processed(); n > 0 && !buffers_.empty(); --n) {
        // Room first: a buffer taken off the source is in one list or the other.
        spare_buffers_.reserve(spare_buffers_.size() + 1);
        const unsigned name = source_->unqueue_oldest_buffer();
        auto own = std::find_if(buffers_.begin(), buffers_.end(),
                                [name](const auto &buffer) { return buffer->get_name() == name; });
        if (own == buffers_.end())
            continue;
        spare_buffers_.push_back(std::move(*own));
        buffers_.erase(own);
    }
}

void Streamer::refill()
{
    const unsigned chunk_size = decoder_->get_frequency() & ~15u;
    if (chunk_size == 0)
        return;
    chunk_.resize(chunk_size);
    for (int queued = source_->get_buffers_queued(); queued < int(max_buffers); ++queued) {
        fill_chunk();
        if (chunk_filled_ == 0)
            break;
        queue_chunk();
    }
}

// The buffer is in the list before the chunk is handed to it, and back among the spares if
// that fails: no allocation stands between handing the chunk to OpenAL and marking it queued.
void Streamer::queue_chunk()
{
    if (spare_buffers_.empty())
        spare_buffers_.push_back(std::make_unique<Buffer>());
    buffers_.push_back(std::move(spare_buffers_.back()));
    spare_buffers_.pop_back();
    Buffer &buffer = *buffers_.back();
    try {
        buffer.data(decoder_->get_format(), chunk_.data(), chunk_filled_,
                    decoder_->get_frequency());
        source_->queue_buffer(buffer);
    } catch (...) {
        // Within the capacity the buffer left.
        spare_buffers_.push_back(std::move(buffers_.back()));
        buffers_.pop_back();
        throw;
    }
    chunk_filled_ = 0;
}

void Streamer::fill_chunk()
{
    const auto size = static_cast<unsigned>(chunk_.size());
    while (chunk_filled_ < size) {
        const unsigned n = decoder_->read(chunk_.data() + chunk_filled_, size - chunk_filled_);
        if (n == 0)
            break;
        chunk_filled_ += n;
    }
}

} // namespace Qor::AL
