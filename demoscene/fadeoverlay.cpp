/*
 * Draws a picture through a shader with one blend colour, and lets timeline actions change that
 * colour. A Fade keeps only its target and a pointer: it reads and writes the current colour
 * through the overlay, so a later fade picks up where an earlier one left it.
 */
#include "demoscene/fadeoverlay.h"

#include "demoscene/demo.h"
#include "demoscene/resources.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/texture2d.h"
#include "linal/vector.h"

#include <stdexcept>

namespace Qor::DemoScene {

FadeOverlay::Fade::Loader::Loader(Fade &fade, Demo &demo)
    : DerivedObjectLoader(fade, demo)
{
    add("overlay", &Loader::overlay);
    add("color", &Loader::color);
}

void FadeOverlay::Fade::Loader::overlay(const std::string &name)
{
    // The name must already be in the demo's things, held as exactly FadeOverlay *, or the lookup
    // throws key_error or type_mismatch.
    obj->overlay = get_demo().get_thing<FadeOverlay>(name);
}

void FadeOverlay::Fade::Loader::color(float r, float g, float b, float a)
{
    if (!LinAl::is_finite(LinAl::Vector4(r, g, b, a)))
        throw std::invalid_argument("FadeOverlay::Fade::Loader::color");
    obj->target_color = GL::Color(r, g, b, a);
}

FadeOverlay::Fade::Fade()
    : ColorFadeAction(GL::Color(0, 0, 0, 0))
{}

FadeOverlay::Fade::Fade(FadeOverlay &o, const GL::Color &target)
    : ColorFadeAction(target)
    , overlay(&o)
{}

void FadeOverlay::Fade::validate() const
{
    // The default constructor leaves the pointer null until a loader sets it, and get_color and
    // set_color dereference it unchecked.
    if (!overlay)
        throw std::logic_error("null overlay");
}

GL::Color FadeOverlay::Fade::get_color() const
{
    return overlay->get_color();
}

void FadeOverlay::Fade::set_color(const GL::Color &c)
{
    overlay->set_color(c);
}

FadeOverlay::FadeOverlay()
    : quad(get_fullscreen_quad())
    , shader(&Resources::get_default().get<GL::Program>("fade.glsl"))
{
    shdata.uniform("source", 0);
    set_color(GL::Color(0, 0, 0, 0));
}

void FadeOverlay::set_color(const GL::Color &c)
{
    // The colour is held twice, here for get_color and as a uniform for the shader, so changes
    // must go through this method.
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
