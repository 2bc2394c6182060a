#include <gtest/gtest.h>

#include "demoscene/demo.h"

#include "al/context.h"
#include "al/device.h"
#include "al/sounddecoder.h"
#include "core/key_error.h"
#include "core/type_mismatch.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "datafile/testpack.h"
#include "demoscene/testdemo.h"
#include "gl/animation/animation.h"
#include "gl/animation/keyframe.h"
#include "gl/render/transform.h"
#include "io/testdir.h"
#include "io/teststream.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Qor::DemoScene {
namespace {

using Test::DemoTest;
using Test::Probe;

// Keeps the timeline running, which stops once every ranged entry has ended.
class RunningDemo : public DemoTest {
protected:
    RunningDemo()
    {
        running.name = "running";
        running.log = &log;
        demo.get_sequencer().add_action(running, 0, 1000);
    }

    float beat() { return demo.get_sequencer().get_current_beat(); }

    Probe running;
};

TEST_F(RunningDemo, FixedFrameRateAdvancesByWholeMicrosecondIntervals)
{
    struct Rate {
        float fps;
        float beats_per_frame;
    };
    // At 120 beats per minute a beat lasts 500000 microseconds.
    for (Rate rate : {Rate{25, 0.08f}, Rate{30, 0.066666f}, Rate{60, 0.033332f}}) {
        SCOPED_TRACE(rate.fps);
        Demo fixed(window().get_window(), window().get_context(), resources);
        fixed.set_fps(rate.fps);
        Probe probe;
        probe.name = "p";
        probe.log = &log;
        fixed.get_sequencer().add_action(probe, 0, 1000);
        fixed.tick();
        EXPECT_EQ(fixed.get_sequencer().get_current_beat(), 0) << "the first frame";
        EXPECT_GT(fixed.get_next_frame_time().raw(), 0);
        fixed.tick();
        EXPECT_FLOAT_EQ(fixed.get_sequencer().get_current_beat(), rate.beats_per_frame);
        fixed.tick();
        EXPECT_FLOAT_EQ(fixed.get_sequencer().get_current_beat(), 2 * rate.beats_per_frame);
    }
}

TEST_F(RunningDemo, RealTimeHasNoNextFrameTime)
{
    demo.tick();
    demo.tick();
    EXPECT_EQ(demo.get_next_frame_time().raw(), 0);
    EXPECT_GE(beat(), 0);
}

TEST_F(DemoTest, RefusesFrameIntervalsBelowAMicrosecondOrAboveAnHour)
{
    const float fastest = 1e6f, slowest = 1.0f / 3600;
    EXPECT_NO_THROW(demo.set_fps(fastest));
    EXPECT_NO_THROW(demo.set_fps(slowest));
    for (float fps :
         {0.0f, -25.0f, 2e6f, std::nextafter(fastest, 2e6f), std::nextafter(slowest, 0.0f),
          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(fps);
        try {
            demo.set_fps(fps);
            FAIL() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Demo::set_fps");
        }
    }
}

TEST_F(RunningDemo, SeeksToTheBeatOfATime)
{
    demo.seek(Time::TimeDelta(2000000));
    EXPECT_EQ(beat(), 4);
    demo.tick();
    EXPECT_EQ(beat(), 4);
    EXPECT_EQ(log.front().range, "running 0 1000");
    demo.seek(Time::TimeDelta(3250000));
    EXPECT_EQ(beat(), 6.5f);
    EXPECT_THROW(demo.seek(Time::TimeDelta(3000000)), std::logic_error);
}

TEST_F(DemoTest, ThingsAreLookedUpByNameAndType)
{
    EXPECT_EQ(demo.get_thing<GL::View>("window"), &demo.get_view());
    EXPECT_EQ(demo.get_thing<Stage>("stage"), &stage);
    EXPECT_EQ(demo.get_thing<GL::Placeable>("stage.camera"), &stage.get_camera());
    try {
        demo.get_thing<Stage>("window");
        FAIL() << "a view taken for a stage";
    } catch (const type_mismatch &e) {
        EXPECT_STREQ(e.what(), "expected: Qor::DemoScene::Stage*\nactual: Qor::GL::View*");
    }
    try {
        demo.get_thing<Stage>("camera");
        FAIL() << "found";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"camera\"");
    }
}

TEST_F(DemoTest, RelaysTheEndOfTheTimeline)
{
    files.add_object("show.seq", "segment 0 1 { probe { name \"a\"; }; };");
    demo.load_sequence("show.seq");
    demo.set_fps(2);
    unsigned finished = 0;
    demo.signal_finished.connect([&finished] { ++finished; });
    demo.tick();
    EXPECT_EQ(finished, 0u);
    demo.tick();
    EXPECT_EQ(finished, 1u);
}

TEST_F(DemoTest, AnimationClockAdvancesOneSecondPerBeat)
{
    GL::Animation animation;
    for (float x : {0.0f, 1.0f}) {
        auto *keyframe = new GL::KeyFrame;
        GL::Transform transform;
        transform.set_position(LinAl::Vector3(x, 0, 0));
        keyframe->set_transform(transform);
        animation.add_keyframe_owned(Time::TimeDelta(static_cast<std::int64_t>(x * 1e6)),
                                     keyframe);
    }
    GL::AnimationPlayer &player = demo.get_animation_player();
    GL::Placeable placeable;
    Demo::AnimationAction action(player);

    player.play(placeable, animation, 1);
    action.tick(3, 0.5f);
    action.tick(3.5f, 0.4999999f);
    EXPECT_EQ(player.get_n_active_animations(placeable), 1u) << "0.999999 s";
    action.tick(4, 0.0000011f);
    EXPECT_EQ(player.get_n_active_animations(placeable), 0u);
    EXPECT_FLOAT_EQ(placeable.get_matrix()[12], 1);
}

// Music from a collection, played through OpenAL's null device.
class MusicTest : public DemoTest {
protected:
    MusicTest() { resources.add_source(music); }

    // After the first frame, the next bytes of the music, and those that follow the offset
    // and the first frame's four chunks in the music decoded from its start.
    void expect_music_from(Demo &show, unsigned offset)
    {
        AL::SoundDecoder *decoder = show.get_music_decoder();
        ASSERT_TRUE(decoder);
        std::vector<char> playing(4096), expected(4096);
        ASSERT_EQ(decoder->read(playing.data(), 4096), 4096u);
        auto reference = AL::SoundDecoder::open_file(music_path + "/hohdus-2k.mp3");
        std::vector<char> skipped(offset + 4 * 44096);
        ASSERT_EQ(reference->read(skipped.data(), unsigned(skipped.size())), skipped.size());
        ASSERT_EQ(reference->read(expected.data(), 4096), 4096u);
        EXPECT_EQ(playing, expected);
    }

    // The bytes of the show's music.
    std::string music_file() const
    {
        std::ifstream in(music_path + "/hohdus-2k.mp3", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The show's music in a pack of its own: the pack's path.
    std::string pack_music(IO::TestDir &dir)
    {
        mp3 = music_file();
        pack = DataFile::Test::make_pack({{"hohdus-2k.mp3", mp3}});
        return dir.create("show.qdp", pack);
    }

    // Starts the show's music with a frame.
    static void start_music(Demo &show)
    {
        show.set_music("hohdus-2k.mp3");
        show.enable_music();
        show.tick();
    }

    // Ticks the show until a frame fails, for at most a minute: the null device plays in real
    // time, and frames read on as the queued music is played. The error, empty for none.
    static std::string tick_until_error(Demo &show)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (show.get_music_decoder() && std::chrono::steady_clock::now() < deadline) {
            try {
                show.tick();
            } catch (const DataFile::data_error &e) {
                return e.what();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

    const std::string music_path = QOR_SOURCE_DIR "/data";
    std::string mp3;
    std::string pack;
    DataFile::DirectorySource music;
    AL::Device device;
    AL::Context context{device};
};

TEST_F(MusicTest, StartsWithTheFirstFrameAtTheBeatReached)
{
    music.add_directory(music_path, false);
    struct Start {
        Time::TimeDelta seek;
        unsigned offset;
    };
    // 2 s of 16-bit stereo at 44100 Hz.
    for (Start start : {Start{Time::zero, 0}, Start{Time::TimeDelta(2000000), 352800}}) {
        SCOPED_TRACE(start.offset);
        Demo show(window().get_window(), window().get_context(), resources);
        show.set_music("hohdus-2k.mp3");
        show.enable_music();
        if (start.seek)
            show.seek(start.seek);
        show.tick();
        expect_music_from(show, start.offset);
    }
}

// Counts the files it is asked to open.
class CountingSource : public DataFile::BuiltinSource {
public:
    IO::Seekable *open(const std::string &name) const override
    {
        ++opened;
        return BuiltinSource::open(name);
    }

    mutable unsigned opened = 0;
};

TEST_F(MusicTest, MusicThatDoesNotOpenIsReportedOnceByName)
{
    // The show's music with its first frame header damaged.
    std::ifstream in(music_path + "/hohdus-2k.mp3", std::ios::binary);
    std::string damaged(4096, '\0');
    in.read(damaged.data(), 4096);
    damaged[0] = '\x3F';
    damaged[1] = '\x7E';
    CountingSource counting;
    counting.add_object("noise.mp3", "not an MPEG audio stream");
    counting.add_object("damaged.mp3", damaged.data(), 4096);
    resources.add_source(counting);
    struct Case {
        const char *name;
        std::string error;
    };
    const Case cases[] = {
        {"missing.mp3", ""},
        {"noise.mp3", "noise.mp3: Qor::AL::unsupported_sound (6E 6F 74 20 61 6E 20 4D)"},
        {"damaged.mp3", "damaged.mp3: Qor::AL::unsupported_sound (3F 7E D0 64 00 00 01 C2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        counting.opened = 0;
        Demo show(window().get_window(), window().get_context(), resources);
        show.set_music(c.name);
        show.set_fps(25);
        show.tick();
        EXPECT_EQ(counting.opened, 0u) << "without a sound source";

        show.enable_music();
        if (c.error.empty()) {
            EXPECT_THROW(show.tick(), key_error);
        } else {
            try {
                show.tick();
                ADD_FAILURE() << "played";
            } catch (const DataFile::data_error &e) {
                EXPECT_EQ(e.what(), c.error);
            }
        }
        EXPECT_EQ(counting.opened, 1u);
        show.tick();
        show.tick();
        EXPECT_EQ(counting.opened, 1u);
        EXPECT_FALSE(show.get_music_decoder());
    }
}

// A pack cut under the music as it plays: the frame that reads past the cut fails with the error
// naming the pack and the music, where the music ended as if it had played whole; later frames
// go on without music.
TEST_F(MusicTest, APackCutUnderTheMusicIsAnError)
{
    IO::TestDir dir;
    const std::string path = pack_music(dir);
    DataFile::PackSource packed;
    packed.add_pack_file(path);
    resources.add_source(packed);
    Demo show(window().get_window(), window().get_context(), resources);
    start_music(show);
    ASSERT_TRUE(show.get_music_decoder());
    // Where the music starts: what the decoder has read of it is all there is.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(pack.size() - mp3.size())), 0);

    const std::string error = tick_until_error(show);
    const std::string cut = path + "/hohdus-2k.mp3: damaged pack: cut short since it was opened, "
                                   "nothing at byte ";
    EXPECT_TRUE(error.starts_with(cut)) << error;
    EXPECT_TRUE(error.ends_with(" of its " + std::to_string(mp3.size()))) << error;
    show.tick();
    EXPECT_FALSE(show.get_music_decoder());
}

// A pack cut into the music before the show starts it: the frame that starts the music fails
// with the pack's error, which names the pack and the music once.
TEST_F(MusicTest, APackCutBeforeTheMusicStartsIsAnError)
{
    IO::TestDir dir;
    const std::string path = pack_music(dir);
    DataFile::PackSource packed;
    packed.add_pack_file(path);
    resources.add_source(packed);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(pack.size() - mp3.size() + 1000)), 0);
    Demo show(window().get_window(), window().get_context(), resources);
    show.set_music("hohdus-2k.mp3");
    show.enable_music();
    try {
        show.tick();
        ADD_FAILURE() << "played";
    } catch (const DataFile::data_error &e) {
        const std::string cut = "damaged pack: cut short since it was opened, nothing at byte 1000";
        EXPECT_EQ(e.what(),
                  path + "/hohdus-2k.mp3: " + cut + " of its " + std::to_string(mp3.size()));
    }
    show.tick();
    EXPECT_FALSE(show.get_music_decoder());
}

// Serves one file through streams that fail, once told, as a disk that fails under a reader:
// with an error that cannot tell which file it reads.
class FailingSource : public DataFile::BuiltinSource {
public:
    FailingSource(const std::string &name, const std::string &content)
        : name_(name)
        , content_(content)
    {
        add_object(name_, content_.data(), static_cast<unsigned>(content_.size()));
    }

    IO::Seekable *open(const std::string &name) const override
    {
        return name == name_ ? new Stream(content_, failing) : nullptr;
    }

    std::string get_file_place(const std::string &name) const override { return "disk/" + name; }

    bool failing = false;

private:
    class Stream : public IO::TestStream {
    public:
        Stream(const std::string &data, const bool &failing)
            : TestStream(data, IO::M_READ)
            , failing_(failing)
        {}

    protected:
        unsigned do_read(char *bytes, unsigned size) override
        {
            if (failing_)
                throw std::runtime_error("read error");
            return TestStream::do_read(bytes, size);
        }

    private:
        const bool &failing_;
    };

    std::string name_;
    std::string content_;
};

// A stream that fails under the music as it plays: the frame that reads from it fails with the
// error naming the music's file, which the stream's own error does not.
TEST_F(MusicTest, AStreamThatFailsUnderTheMusicIsNamed)
{
    FailingSource disk("hohdus-2k.mp3", music_file());
    resources.add_source(disk);
    Demo show(window().get_window(), window().get_context(), resources);
    start_music(show);
    ASSERT_TRUE(show.get_music_decoder());
    disk.failing = true;

    EXPECT_EQ(tick_until_error(show), "disk/hohdus-2k.mp3: std::runtime_error (read error)");
    show.tick();
    EXPECT_FALSE(show.get_music_decoder());
}

} // namespace
} // namespace Qor::DemoScene
