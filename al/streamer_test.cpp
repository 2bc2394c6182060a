#include "al/buffer.h"
#include "al/source.h"
#include "al/streamer.h"
#include "al/testaudio.h"
#include "strings/testing/allocationhooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <AL/al.h>

// Every OpenAL buffer the process creates, counted on its way to the library, the samples
// given to them, and the deletions that OpenAL refused (of a buffer still queued).
namespace {
int generated_buffers = 0;
std::string buffered_samples;
int refused_deletions = 0;
} // namespace

extern "C" void alGenBuffers(ALsizei n, ALuint *buffers)
{
    using Function = decltype(&alGenBuffers);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "alGenBuffers"));
    generated_buffers += n;
    next(n, buffers);
}

extern "C" void alBufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size,
                             ALsizei frequency)
{
    using Function = decltype(&alBufferData);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "alBufferData"));
    buffered_samples.append(static_cast<const char *>(data), static_cast<std::size_t>(size));
    next(buffer, format, data, size, frequency);
}

extern "C" void alDeleteBuffers(ALsizei n, const ALuint *buffers)
{
    using Function = decltype(&alDeleteBuffers);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "alDeleteBuffers"));
    alGetError();
    next(n, buffers);
    if (alGetError() != AL_NO_ERROR)
        ++refused_deletions;
}

namespace Qor::AL {
namespace {

using namespace Test;

class StreamerTest : public AudioTest {
protected:
    // Waits until the source has played everything queued.
    void wait_until_stopped()
    {
        for (int i = 0; i < 400 && source.get_state() == STATE_PLAYING; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(source.get_state(), STATE_PLAYING);
    }

    Source source;
};

TEST_F(StreamerTest, FirstPlayQueuesFourChunksAndPlays)
{
    Streamer streamer(source);
    CountingDecoder decoder(1 << 20, 44100);
    streamer.play(decoder);
    EXPECT_EQ(source.get_buffers_queued(), 4);
    EXPECT_EQ(streamer.get_buffer_count(), 4u);
    EXPECT_EQ(source.get_state(), STATE_PLAYING);
    // Nothing was played yet: the next tick has nothing to add.
    streamer.tick();
    EXPECT_LE(source.get_buffers_queued(), 4);
}

TEST_F(StreamerTest, ShortDataMakesOneShortBuffer)
{
    Streamer streamer(source);
    CountingDecoder decoder(1000, 44100);
    streamer.play(decoder);
    EXPECT_EQ(streamer.get_buffer_count(), 1u);
    EXPECT_EQ(source.get_buffers_queued(), 1);
}

TEST_F(StreamerTest, FrequencyBelowSixteenQueuesNothing)
{
    Streamer streamer(source);
    CountingDecoder decoder(1000, 15);
    streamer.play(decoder);
    EXPECT_EQ(streamer.get_buffer_count(), 0u);
    EXPECT_EQ(source.get_buffers_queued(), 0);
}

TEST_F(StreamerTest, StopThenTickRemovesAllBuffers)
{
    Streamer streamer(source);
    CountingDecoder decoder(1 << 20, 44100);
    streamer.play(decoder);
    streamer.stop();
    EXPECT_EQ(streamer.get_buffer_count(), 4u);
    streamer.tick();
    EXPECT_EQ(streamer.get_buffer_count(), 0u);
    EXPECT_EQ(source.get_buffers_queued(), 0);
}

TEST_F(StreamerTest, NewPlayAfterStopReplacesTheOldBuffers)
{
    Streamer streamer(source);
    CountingDecoder first(1 << 20, 44100);
    CountingDecoder second(1 << 20, 22050, FORMAT_MONO16);
    streamer.play(first);
    streamer.stop();
    streamer.play(second);
    EXPECT_EQ(streamer.get_buffer_count(), 4u);
    EXPECT_EQ(source.get_buffers_queued(), 4);
    EXPECT_EQ(source.get_state(), STATE_PLAYING);
}

TEST_F(StreamerTest, RestartsAfterAnUnderrun)
{
    Streamer streamer(source);
    // Chunks of 16 bytes: four 8-frame buffers at 16 Hz, two seconds in all.
    CountingDecoder decoder(1 << 16, 64, FORMAT_MONO16);
    streamer.play(decoder);
    ASSERT_EQ(streamer.get_buffer_count(), 4u);
    wait_until_stopped();
    streamer.tick();
    EXPECT_EQ(source.get_state(), STATE_PLAYING);
    EXPECT_EQ(source.get_buffers_queued(), 4);
    EXPECT_EQ(streamer.get_buffer_count(), 4u);
    // The new buffers are played, not thrown away as processed.
    streamer.tick();
    EXPECT_EQ(source.get_buffers_queued(), 4);
    EXPECT_EQ(source.get_buffers_processed(), 0);
}

TEST_F(StreamerTest, RefillsReuseThePlayedBuffers)
{
    Streamer streamer(source);
    CountingDecoder decoder(1 << 16, 64, FORMAT_MONO16);
    const int before = generated_buffers;
    streamer.play(decoder);
    EXPECT_EQ(generated_buffers - before, 4);
    wait_until_stopped();
    streamer.tick();
    EXPECT_EQ(source.get_buffers_queued(), 4);
    EXPECT_EQ(generated_buffers - before, 4);
}

TEST_F(StreamerTest, DecoderAtEofIsDropped)
{
    Streamer streamer(source);
    CountingDecoder decoder(1000, 44100, FORMAT_STEREO16, true);
    streamer.play(decoder);
    streamer.stop();
    streamer.tick();
    // Without a decoder ticks only remove buffers and never restart the source.
    streamer.tick();
    EXPECT_NE(source.get_state(), STATE_PLAYING);
}

TEST_F(StreamerTest, ForeignProcessedBuffersAreNotPoppedFromAnEmptyList)
{
    Buffer foreign;
    char silence[64] = {};
    foreign.data(FORMAT_MONO16, silence, sizeof silence, 44100);
    source.queue_buffer(foreign);
    source.play();
    source.stop();
    ASSERT_EQ(source.get_buffers_processed(), 1);
    Streamer streamer(source);
    streamer.tick();
    EXPECT_EQ(streamer.get_buffer_count(), 0u);
}

TEST_F(StreamerTest, ForeignBufferAheadOfItsOwnIsNotTakenForOne)
{
    // Of the streamer's format, which OpenAL requires of every buffer in a queue.
    Buffer foreign;
    char silence[16] = {};
    foreign.data(FORMAT_MONO16, silence, sizeof silence, 64);
    source.queue_buffer(foreign);
    Streamer streamer(source);
    CountingDecoder decoder(1 << 16, 64, FORMAT_MONO16);
    streamer.play(decoder);
    ASSERT_EQ(streamer.get_buffer_count(), 3u);
    wait_until_stopped();
    // The first buffer OpenAL hands back is the foreign one; all three of the streamer's are
    // processed too, and each comes back once.
    streamer.tick();
    EXPECT_EQ(streamer.get_buffer_count(), 4u);
    EXPECT_EQ(source.get_buffers_queued(), 4);
}

// Delivers at most max_read bytes a call of what CountingDecoder does, and fails once, at the
// call numbered failing.
class FailingDecoder : public CountingDecoder {
public:
    FailingDecoder(unsigned total, unsigned max_read, unsigned failing)
        : CountingDecoder(total, 64, FORMAT_MONO16)
        , max_read_(max_read)
        , failing_(failing)
    {}

    unsigned read(char *buffer, unsigned length) override
    {
        if (++calls == failing_)
            throw std::runtime_error("failing once");
        return CountingDecoder::read(buffer, std::min(length, max_read_));
    }

    unsigned calls = 0;

private:
    unsigned max_read_;
    unsigned failing_;
};

// The decoder has moved past what it delivered before it failed: the streamer queues it.
TEST_F(StreamerTest, ADecoderThatFailsOnceLosesNoSample)
{
    // Chunks of 64 bytes, read 24 at a time; the last chunk short.
    constexpr unsigned total = 3 * 64 + 40;
    std::string expected;
    CountingDecoder(total, 64).read(expected.assign(total, '\0').data(), total);
    unsigned walked = 0;
    // Each read fails in turn, up to a bound that a streamer reading without end would reach.
    for (unsigned failing = 1; failing < 100; ++failing) {
        SCOPED_TRACE(failing);
        Source fed;
        Streamer streamer(fed);
        FailingDecoder decoder(total, 24, failing);
        buffered_samples.clear();
        bool failed = false;
        try {
            streamer.play(decoder);
            for (int tick = 0; tick < 4; ++tick)
                streamer.tick();
        } catch (const std::runtime_error &) {
            failed = true;
        }
        if (!failed)
            break;
        ++walked;
        streamer.tick();
        EXPECT_EQ(buffered_samples, expected);
    }
    EXPECT_GT(walked, 8u);
    EXPECT_LT(walked, 99u) << "reads without end";
}

// The samples of a decoder that a streamer partly read into a chunk before it failed are no
// part of the next decoder's sound.
TEST_F(StreamerTest, APlayAfterAFailedReadQueuesOnlyTheNewDecodersSamples)
{
    Streamer streamer(source);
    FailingDecoder failing(1 << 16, 24, 2);
    EXPECT_THROW(streamer.play(failing), std::runtime_error);
    ASSERT_EQ(failing.calls, 2u) << "a chunk partly filled";
    buffered_samples.clear();
    CountingDecoder next(1 << 16, 64, FORMAT_MONO16);
    next.seek(1000);
    streamer.play(next);
    std::string expected(buffered_samples.size(), '\0');
    CountingDecoder from(1 << 16, 64, FORMAT_MONO16);
    from.seek(1000);
    from.read(expected.data(), static_cast<unsigned>(expected.size()));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(buffered_samples, expected);
}

// Over many refills, so that the list of queued buffers grows a block: whatever allocation
// fails, every byte is queued once, no buffer is deleted while queued, and the streamer and the
// source agree on what is queued.
TEST_F(StreamerTest, EveryByteIsQueuedOnceWhateverAllocationFails)
{
    // Chunks of 64 bytes: 90 and a short one, four at a time.
    constexpr unsigned total = 90 * 64 + 40;
    std::string expected(total, '\0');
    CountingDecoder(total, 64).read(expected.data(), total);
    struct Playing {
        Source fed;
        Streamer streamer{fed};
        CountingDecoder decoder{total, 64, FORMAT_MONO16, true};
    };
    // A stopped source counts all it holds as processed: each tick replaces all of it.
    const auto play_out = [](Playing &p) {
        for (int tick = 0;
             tick < 100 && !(p.decoder.is_eof() && p.streamer.get_buffer_count() == 0); ++tick) {
            p.fed.stop();
            p.streamer.tick();
            EXPECT_EQ(p.streamer.get_buffer_count(),
                      static_cast<std::size_t>(p.fed.get_buffers_queued()));
        }
    };
    refused_deletions = 0;
    const std::size_t walked = Testing::AllocationHooks::fail_each_in_turn(
        [&] {
            buffered_samples.clear();
            return std::make_unique<Playing>();
        },
        [&](auto &p) {
            p->streamer.play(p->decoder);
            play_out(*p);
        },
        [&](auto &p, std::size_t) {
            play_out(*p);
            EXPECT_EQ(buffered_samples.size(), expected.size());
            EXPECT_TRUE(buffered_samples == expected);
        });
    EXPECT_GT(walked, 0u);
    EXPECT_EQ(refused_deletions, 0);
}

TEST_F(StreamerTest, DestructionWhilePlayingLeavesNoBuffer)
{
    {
        Streamer streamer(source);
        CountingDecoder decoder(1 << 20, 44100);
        streamer.play(decoder);
    }
    EXPECT_EQ(source.get_buffers_queued(), 0);
    EXPECT_NE(source.get_state(), STATE_PLAYING);
}

} // namespace
} // namespace Qor::AL
