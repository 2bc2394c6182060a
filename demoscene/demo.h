#ifndef QOR_DEMOSCENE_DEMO_H_
#define QOR_DEMOSCENE_DEMO_H_

#include "core/getitem.h"
#include "core/noncopyable.h"
#include "core/timedelta.h"
#include "core/timestamp.h"
#include "core/variant.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"
#include "gl/animation/animationplayer.h"
#include "gl/render/windowview.h"

#include <map>
#include <memory>
#include <string>

#include <sigc++/signal.h>

namespace Qor {
namespace AL {
class Source;
class Streamer;
class SoundDecoder;
} // namespace AL
namespace DataFile {
class Collection;
}
namespace Graphics {
class GLContext;
class Window;
} // namespace Graphics
namespace IO {
class Seekable;
}
} // namespace Qor

namespace Qor::DemoScene {

class Stage;

// The running show: a beat timeline at 120 beats per minute, the view of the window, the
// animation player, the music, and the things that sequence files name. Each tick advances the
// timeline by the frame time (measured, or fixed by a frame rate), feeds the music and draws
// the window. A show derives from it and builds its stages and sequence in its constructor.
class Demo : private NonCopyable {
public:
    // Runs for the whole show: the animation clock advances one second per beat.
    class AnimationAction : public Action {
    public:
        explicit AnimationAction(GL::AnimationPlayer &player);

        void validate() const override {}
        void start(float, float) override {}
        void tick(float beat, float delta) override;

    private:
        GL::AnimationPlayer *player;
    };

    // Draws into the window with the context; the collection supplies the music, cameras,
    // animations and sequence files. All three must outlive the demo.
    Demo(Graphics::Window &window, Graphics::GLContext &context, DataFile::Collection &resources);
    virtual ~Demo();

    // Makes the stage known to sequence files under the name, with its own things under
    // name + "."; its always-running actions join the timeline.
    void add_stage(const std::string &name, Stage &stage);
    // Loads a sequence file of the collection into the timeline and returns where it was read,
    // as its errors name it; key_error naming where it was looked for when no source has it.
    std::string load_sequence(const std::string &name);

    // The music item, started on the first frame; empty for none.
    void set_music(const std::string &name);
    // Gives the demo a sound source; without one it stays silent. Needs a current AL context.
    void enable_music();
    // Every frame advances the show by exactly 1/fps seconds, however long it took.
    // std::invalid_argument "Demo::set_fps" unless is_valid_fps.
    void set_fps(float fps);
    // Whether set_fps takes the rate: its frame interval is from a microsecond to an hour
    // (from 1/3600 to 1e6 frames per second).
    static bool is_valid_fps(float fps);
    // Moves the show forward by t from its start; before the first frame the music starts
    // there too.
    void seek(Time::TimeDelta t);

    // One frame: advances the timeline, starts and refills the music, draws the window. The
    // music's errors come out of the frame that starts it or reads it (key_error naming where
    // it was looked for when no source has it, those of its data as a DataFile::data_error
    // naming where it was read: a pack cut short under it too); later frames run without
    // music.
    virtual void tick();

    // When the next frame is due with a frame rate; 0 without one.
    Time::TimeStamp get_next_frame_time() const { return next_frame_time; }

    Sequencer &get_sequencer() { return sequencer; }
    DataFile::Collection &get_resources() const { return *resources; }
    GL::AnimationPlayer &get_animation_player() { return animation_player; }
    GL::WindowView &get_view() { return view; }
    // Null before the music has been started.
    AL::SoundDecoder *get_music_decoder() const { return music_decoder.get(); }

    // The thing of that name as a T pointer: key_error when there is none, type_mismatch when
    // it is held as another type.
    template <typename T>
    T *get_thing(const std::string &name) const
    {
        return get_item(things, name).template value<T *>();
    }

    // Emitted when the timeline has run out.
    sigc::signal<void> signal_finished;

    // Named pointers for sequence files, each held as exactly the pointer type it is looked
    // up as: "window" (GL::View), stages (Stage), their cameras (GL::Placeable), ...
    std::map<std::string, Variant> things;

private:
    Time::TimeDelta frame_delta();
    void play_music();
    void stop_music();
    // Runs work on the music's decoding; an error stops the music, and one of the decoder is
    // named by where the music is read.
    template <typename Work>
    void decode_music(Work work);
    // The byte offset of the current beat in the decoder's output.
    unsigned music_offset(const AL::SoundDecoder &decoder) const;

    Sequencer sequencer;
    DataFile::Collection *resources;
    GL::WindowView view;
    GL::AnimationPlayer animation_player;
    AnimationAction animation_action;

    std::string music_name;
    // Where the music is read from, as its errors name it.
    std::string music_place;
    // Set when starting the music failed, so that it is not tried again every frame.
    bool music_failed = false;
    std::unique_ptr<AL::Source> music_source;
    std::unique_ptr<AL::Streamer> music_streamer;
    std::unique_ptr<IO::Seekable> music_io;
    std::unique_ptr<AL::SoundDecoder> music_decoder;

    Time::TimeDelta frame_interval;
    Time::TimeStamp last_tick;
    Time::TimeStamp next_frame_time;
};

} // namespace Qor::DemoScene

#endif
