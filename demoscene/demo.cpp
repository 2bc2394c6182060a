/*
 * Runs the show frame by frame. Each tick works out the time step, starts the music if it is due,
 * advances the sequencer and so its actions, lets the streamer decode, and renders the view last.
 * Objects are published by name in a shared map, where loaders find them. Music passes from stream
 * to decoder to streamer to source, and is taken down starting from the streamer, since each stage
 * uses the one before it.
 */
#include "demoscene/demo.h"

#include "al/sounddecoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "core/time.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "datafile/load.h"
#include "demoscene/stage.h"
#include "io/seekable.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Qor::DemoScene {

namespace {

// Beats per minute as the timeline's beat duration gives them.
float beats_per_minute(const Sequencer &sequencer)
{
    return static_cast<float>(Time::min / sequencer.get_beat_duration());
}

float frame_micros(float fps)
{
    return static_cast<float>(Time::sec.raw()) / fps;
}

} // namespace

Demo::AnimationAction::AnimationAction(GL::AnimationPlayer &p)
    : player(&p)
{}

void Demo::AnimationAction::tick(float, float delta)
{
    // The delta is in beats and is used as seconds, so half a beat moves animations on by 0.5 s at
    // any tempo.
    player->tick(Time::sec * delta);
}

Demo::Demo(Graphics::Window &window, Graphics::GLContext &context, DataFile::Collection &res)
    : sequencer(120)
    , resources(&res)
    , view(window, context)
    , animation_action(animation_player)
{
    things["window"] = static_cast<GL::View *>(&view);
    sequencer.add_action(animation_action);
    sequencer.signal_finished.connect([this] { signal_finished.emit(); });
}

Demo::~Demo()
{
    // The streamer stops the source before the decoder and its stream go.
    music_streamer.reset();
    music_decoder.reset();
    music_io.reset();
    music_source.reset();
}

void Demo::add_stage(const std::string &name, Stage &stage)
{
    // The map keeps a pointer, so the stage must outlive its use here. Its parts are named under
    // the prefix: a stage called "stage" gives "stage.camera".
    things[name] = &stage;
    stage.add_things(things, name + ".");
    stage.add_actions(sequencer);
}

std::string Demo::load_sequence(const std::string &name)
{
    return DataFile::load(*resources, name, Sequencer::Loader(sequencer, *this));
}

void Demo::set_music(const std::string &name)
{
    // Nothing is opened yet; a tick that finds no decoder does that. Clearing the failure lets a
    // new name be tried after an earlier one failed.
    music_name = name;
    music_failed = false;
}

void Demo::enable_music()
{
    // The source must exist first because the streamer is built on it. Calling again changes
    // nothing, and until the first call tick leaves music alone.
    if (!music_source)
        music_source = std::make_unique<AL::Source>();
    if (!music_streamer)
        music_streamer = std::make_unique<AL::Streamer>(*music_source);
}

bool Demo::is_valid_fps(float fps)
{
    const float micros = frame_micros(fps);
    // Also refuses NaN, zero, negative and infinite rates. A longer interval than an hour has
    // no use, and one of some 10^18 microseconds would overflow the animation clock, which
    // runs at a second per beat.
    return micros >= 1 && micros <= 3.6e9f;
}

void Demo::set_fps(float fps)
{
    if (!is_valid_fps(fps))
        throw std::invalid_argument("Demo::set_fps");
    // The check above keeps the value in range for the cast, which drops the fraction: 60 fps
    // gives 16666 microseconds.
    frame_interval = Time::TimeDelta(static_cast<std::int64_t>(frame_micros(fps)));
}

void Demo::seek(Time::TimeDelta t)
{
    float bpm = beats_per_minute(sequencer);
    // Beats times the microseconds of a minute, divided by that minute below: at 120 bpm, one
    // second gives 120000000 / 60000000 = beat 2.
    double minute_beats = std::trunc(static_cast<double>(bpm * static_cast<float>(t.raw())));
    sequencer.seek(static_cast<float>(minute_beats / static_cast<double>(Time::min.raw())));
}

// Runs a step of the music and, if it throws, shuts the music down before passing the error on, so
// that later frames do not repeat it. A data_error goes through unchanged; other runtime errors
// are wrapped with the place of the music.
template <typename Work>
void Demo::decode_music(Work work)
{
    try {
        work();
    } catch (const DataFile::data_error &) {
        stop_music();
        throw;
    } catch (const std::runtime_error &e) {
        stop_music();
        // The decoder cannot tell which file it reads.
        throw DataFile::data_error(music_place, 0, e);
    } catch (...) {
        stop_music();
        throw;
    }
}

void Demo::tick()
{
    Time::TimeDelta dt = frame_delta();
    // Comes before the sequencer moves, so the music's offset is taken from the beat at which this
    // frame begins.
    if (!music_decoder && !music_name.empty() && !music_failed && music_streamer)
        play_music();
    sequencer.tick(dt);
    if (music_streamer)
        decode_music([this] { music_streamer->tick(); });
    view.render();
}

// Needs the streamer to exist. The failed mark stays until set_music, and keeps tick from
// reopening the same music.
void Demo::stop_music()
{
    music_failed = true;
    music_streamer->stop();
    music_decoder.reset();
    music_io.reset();
}

Time::TimeDelta Demo::frame_delta()
{
    Time::TimeStamp now = Time::now();
    Time::TimeDelta dt = Time::zero;
    // The first frame has no predecessor and gets a zero step, so the show is drawn at its
    // starting beat. With a fixed interval later steps ignore the clock: at 1 fps each is exactly
    // one second.
    if (last_tick.raw() > 0)
        dt = frame_interval ? frame_interval : now - last_tick;
    last_tick = now;
    if (frame_interval)
        next_frame_time = now + frame_interval;
    return dt;
}

void Demo::play_music()
{
    music_streamer->stop();
    music_decoder.reset();
    music_io.reset();
    // Reported once, by this frame; the show goes on without music.
    try {
        DataFile::Collection::RawFile file = resources->open_file(music_name);
        music_io = std::move(file.stream);
        music_place = std::move(file.place);
    } catch (...) {
        stop_music();
        throw;
    }
    decode_music([this] {
        music_decoder = AL::SoundDecoder::open_io(*music_io);
        // After a seek, or when music is enabled late, playback joins at the current beat.
        if (sequencer.get_current_beat() != 0)
            music_decoder->seek(music_offset(*music_decoder));
        music_streamer->play(*music_decoder);
    });
}

// The byte position of the current beat in the decoded sound. At 120 bpm beat 8 is 4 s; with 44100
// Hz and 4-byte units that is 176400 * 4 = 705600.
unsigned Demo::music_offset(const AL::SoundDecoder &decoder) const
{
    float bpm = beats_per_minute(sequencer);
    float seconds = sequencer.get_current_beat() * 60 / bpm;
    float rate = static_cast<float>(decoder.get_frequency() *
                                    AL::SoundDecoder::get_unit_size(decoder.get_format()));
    float bytes = rate * seconds;
    // Beyond the end of any music the decoder can hold.
    if (!(bytes < 4294967296.0f))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(bytes);
}

} // namespace Qor::DemoScene
