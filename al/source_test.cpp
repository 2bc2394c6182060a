/*
 * Runs Source on the device and context that the fixture opens for each test. The queue tests play
 * and stop at once, which makes every queued buffer processed without waiting for the sound to
 * end.
 */
#include "al/buffer.h"
#include "al/source.h"
#include "al/testaudio.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

using namespace Test;

using SourceTest = AudioTest;

TEST_F(SourceTest, ContextIsCurrentOnceCreated)
{
    EXPECT_NE(alcGetCurrentContext(), nullptr);
}

TEST_F(SourceTest, QueueAndUnqueueKeepTheBufferNames)
{
    Source source;
    EXPECT_EQ(source.get_state(), STATE_INITIAL);
    Buffer a, b;
    char samples[256] = {};
    a.data(FORMAT_MONO16, samples, sizeof samples, 22050);
    b.data(FORMAT_MONO16, samples, sizeof samples, 22050);
    unsigned name_a = a.get_name(), name_b = b.get_name();
    source.queue_buffer(a);
    source.queue_buffer(b);
    EXPECT_EQ(source.get_buffers_queued(), 2);
    source.play();
    source.stop();
    EXPECT_EQ(source.get_buffers_processed(), 2);
    // OpenAL hands back a's name into the copy; b keeps its own.
    source.unqueue_buffer(b);
    EXPECT_EQ(b.get_name(), name_b);
    EXPECT_EQ(a.get_name(), name_a);
    EXPECT_EQ(source.get_buffers_queued(), 1);
    // The call given b removed a, the oldest, so b is the one left.
    EXPECT_EQ(source.unqueue_oldest_buffer(), name_b);
    EXPECT_EQ(source.unqueue_oldest_buffer(), 0u);
    // The source is still stopped here, as clear_buffers needs.
    source.queue_buffer(a);
    source.clear_buffers();
    EXPECT_EQ(source.get_buffers_queued(), 0);
}

TEST_F(SourceTest, ListOperationsQueueInOrder)
{
    Source source;
    Buffer a, b;
    char samples[64] = {};
    // Both buffers share one format and rate, as OpenAL requires within a queue.
    a.data(FORMAT_STEREO16, samples, sizeof samples, 44100);
    b.data(FORMAT_STEREO16, samples, sizeof samples, 44100);
    source.queue_buffers({&a, &b});
    EXPECT_EQ(source.get_buffers_queued(), 2);
    source.play();
    source.stop();
    source.unqueue_buffers({&a, &b});
    EXPECT_EQ(source.get_buffers_queued(), 0);
    // A single buffer can be attached because the queue is empty and the source stopped.
    source.set_buffer(a);
    source.set_gain(0.5f);
    // The 64 bytes are 16 stereo frames, under half a millisecond at 44100 Hz; without looping the
    // source could stop before its state is checked.
    source.set_looping(true);
    source.set_position(1, 2, 3);
    source.set_velocity(0, 0, 0);
    source.set_rolloff_factor(0);
    source.play();
    EXPECT_EQ(source.get_state(), STATE_PLAYING);
    source.pause();
    EXPECT_EQ(source.get_state(), STATE_PAUSED);
    source.rewind();
    EXPECT_EQ(source.get_state(), STATE_INITIAL);
}

} // namespace
} // namespace Qor::AL
