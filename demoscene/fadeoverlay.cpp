#include "demoscene/fadeoverlay.h"

#include "demoscene/resources.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/texture2d.h"

namespace Qor::DemoScene {

FadeOverlay::FadeOverlay()
    : quad(get_fullscreen_quad())
    , shader(&Resources::get_default().get<GL::Program>("fade.glsl"))
{
    shdata.uniform("source", 0);
    set_color(GL::Color(0, 0, 0, 0));
}

void FadeOverlay::set_color(const GL::Color &c)
{
    color = c;
    shdata.uniform("color", c);
}

void FadeOverlay::render(GL::Renderer &renderer, const GL::Texture2D &picture,
                         const GL::Texture2D &)
{
    GL::Renderer::Push push(renderer);
    renderer.set_shader_program(shader, &shdata);
    renderer.set_texture(&picture);
    quad.draw(renderer);
}

} // namespace Qor::DemoScene
