/*
 * Lays out two fixed lines once in the constructor and a countdown line whenever set_countdown
 * gets a new number, so that render only has to draw the three texts as they stand.
 */
#include "demoscene/launchprompt.h"

#include "demoscene/resources.h"
#include "gl/framebuffer.h"
#include "gl/matrix.h"
#include "gl/render/blend.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "stringcodec/utf8.h"
#include "strings/formatter.h"

#include <GL/gl.h>

namespace Qor::DemoScene {

namespace {

void set_line(GL::Text &text, const std::string &line)
{
    StringCodec::Utf8::Decoder decoder;
    text.set_text(line, decoder);
}

} // namespace

// The getters throw before any text is built, the font's first. The texts take both, so font and
// technique must stay declared before them.
LaunchPrompt::LaunchPrompt(const Resources &resources)
    : font(resources.get_ui_font())
    , technique(&resources.get_ui_text_technique())
    , countdown_text(font, technique)
    , windowed_text(font, technique)
    , exit_text(font, technique)
{
    countdown_text.set_alignment(GL::Text::CENTER, GL::Text::BASELINE);
    windowed_text.set_alignment(GL::Text::CENTER, GL::Text::BASELINE);
    set_line(windowed_text, "Press ENTER now to remain windowed");
    exit_text.set_alignment(GL::Text::CENTER, GL::Text::BASELINE);
    set_line(exit_text, "Press ESC at any time to exit");
    camera.set_orthographic(1920, 1080);
    camera.set_depth_clip(-1, 1);
}

void LaunchPrompt::set_countdown(int n)
{
    // A new prompt counts as showing 0 while its line is still empty, so the first number to
    // appear is one other than 0.
    if (n == last_count)
        return;
    last_count = n;
    set_line(countdown_text, format("Going fullscreen in %d...", n));
}

void LaunchPrompt::render()
{
    GL::Framebuffer::system().clear(GL_COLOR_BUFFER_BIT);
    GL::Blend::alpha().bind();
    {
        GL::Renderer renderer(&camera);
        // Transforms add up, so the baselines come at 1.2, 0 and -1.2, which at scale 48 is 57.6
        // view units apart.
        const GL::Matrix down = GL::Matrix::translation(LinAl::Vector3(0, -1.2f, 0));
        GL::Matrix line = GL::Matrix::scaling(LinAl::Vector3(48, 48, 48));
        line.translate(LinAl::Vector3(0, 1.2f, 0));
        renderer.transform(line);
        countdown_text.render(renderer, GL::Tag());
        renderer.transform(down);
        windowed_text.render(renderer, GL::Tag());
        renderer.transform(down);
        exit_text.render(renderer, GL::Tag());
    }
    GL::Blend::unbind();
}

} // namespace Qor::DemoScene
