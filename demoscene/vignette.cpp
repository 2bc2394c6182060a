#include "demoscene/vignette.h"

#include "demoscene/resources.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/texture2d.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Qor::DemoScene {

namespace {

// The setters' rules, which the loader applies too, so that a pipeline file fails at its line.
void check_optical(float a, float b)
{
    // NaN fails the comparisons; sizes whose squares overflow would make the ranges NaN.
    if (!(b >= 0 && b <= a && std::isfinite(a * a + 2 * a * b + b * b)))
        throw std::invalid_argument("Vignette::set_optical");
}

float natural_falloff(float n, float s)
{
    if (!(n > 0 && s >= 0))
        throw std::invalid_argument("Vignette::set_natural");
    // At n, cos^4 is 2^-s: cos^2 = 2^(-s/2) = 1 / (1 + n^2 * natural).
    const float natural = (1.0f / std::sqrt(std::exp2(-s)) - 1.0f) / (n * n);
    // So many stops, or so small a radius, that the falloff overflows: the centre would be NaN.
    if (!std::isfinite(natural))
        throw std::invalid_argument("Vignette::set_natural");
    return natural;
}

} // namespace

Vignette::Template::Loader::Loader(Template &tmpl)
    : DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>(tmpl)
{
    add("optical", &Loader::optical);
    add("natural", &Loader::natural);
}

void Vignette::Template::Loader::optical(float a, float b)
{
    check_optical(a, b);
    obj->optical_a = a;
    obj->optical_b = b;
}

void Vignette::Template::Loader::natural(float n, float s)
{
    natural_falloff(n, s);
    obj->natural_n = n;
    obj->natural_s = s;
}

Vignette *Vignette::Template::create(unsigned width, unsigned height) const
{
    auto vignette =
        std::make_unique<Vignette>(static_cast<float>(width) / static_cast<float>(height));
    vignette->set_optical(optical_a, optical_b);
    vignette->set_natural(natural_n, natural_s);
    return vignette.release();
}

Vignette::Vignette(float aspect)
    : quad(get_fullscreen_quad())
    , shader(&Resources::get_default().get<GL::Program>("vignette.glsl"))
{
    shdata.uniform("source", 0);
    shdata.uniform("coord_scale", std::min(1.0f, aspect), std::min(1.0f, 1.0f / aspect));
    set_optical(1.0f, 0.5f);
    set_natural(1.0f, 1.0f);
}

void Vignette::set_optical(float a, float b)
{
    check_optical(a, b);
    constexpr float pi = 3.1415927f;
    shdata.uniform("optical", a, b, b * b, pi * b * b);
    shdata.uniform("optical_range", a * a - 2 * a * b + b * b, a * a + 2 * a * b + b * b);
}

void Vignette::set_natural(float n, float s)
{
    shdata.uniform("natural", natural_falloff(n, s));
}

void Vignette::render(GL::Renderer &renderer, const GL::Texture2D &color, const GL::Texture2D &)
{
    GL::Renderer::Push push(renderer);
    renderer.set_texture(&color);
    renderer.set_shader_program(shader, &shdata);
    quad.draw(renderer);
}

} // namespace Qor::DemoScene
