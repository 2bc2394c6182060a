#ifndef QOR_DEMOSCENE_LAUNCHPROMPT_H_
#define QOR_DEMOSCENE_LAUNCHPROMPT_H_

#include "core/noncopyable.h"
#include "gl/render/camera.h"
#include "gl/render/text.h"

namespace Qor::GL {
class Font;
class Technique;
} // namespace Qor::GL

namespace Qor::DemoScene {

class Resources;

// The start prompt: three centred lines in the collection's ui font, counting down the seconds
// before the show goes fullscreen and naming the keys that keep it windowed or quit. The
// launcher renders it and swaps the buffers; it always spans a 1920 x 1080 view.
class LaunchPrompt : private NonCopyable {
public:
    // std::runtime_error "no ui font" or "no ui text technique" when the collection has none;
    // both must outlive the prompt.
    explicit LaunchPrompt(const Resources &resources);

    // Rebuilds the first line only when n changed.
    void set_countdown(int n);
    // Clears the window's colour buffer and draws the lines.
    void render();

    const GL::Text &get_countdown_text() const { return countdown_text; }
    const GL::Text &get_windowed_text() const { return windowed_text; }
    const GL::Text &get_exit_text() const { return exit_text; }
    int get_countdown() const { return last_count; }

private:
    const GL::Font &font;
    const GL::Technique *technique;
    GL::Text countdown_text;
    int last_count = 0;
    GL::Text windowed_text;
    GL::Text exit_text;
    GL::Camera camera;
};

} // namespace Qor::DemoScene

#endif
