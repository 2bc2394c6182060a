/*
 * Blurs the colour along x into the first target, blurs that along y into the second, and then
 * mixes the result with the original colour into the caller's framebuffer. The weights and the
 * strength sit in common_shdata_, which stays in force over the three draws, while each blur pass
 * adds its own step. The setters check a value before they upload and store it, so a refused one
 * changes nothing.
 */
#include "gl/postprocess/bloom.h"

#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/rendertarget.h"
#include "gl/texture2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::GL {

namespace {

RenderTargetFormat blur_format()
{
    return (RenderTargetFormat(OUTPUT_COLOR), RGB16F);
}

// The setters' rules, which the loader applies too, so that a pipeline file fails at its line.
void require_radius(float radius, const char *operation)
{
    // Written so that NaN fails.
    if (!(radius > 0 && 3.0 * radius <= static_cast<double>(std::numeric_limits<int>::max())))
        throw std::invalid_argument(operation);
}

void require_strength(float strength)
{
    if (!(strength >= 0 && strength <= 1))
        throw std::invalid_argument("Bloom::set_strength");
}

// For a radius that require_radius takes.
std::vector<float> make_gaussian_factors(float radius)
{
    // Clamped while still a float, so that the conversion cannot overflow.
    const int size = static_cast<int>(std::min(3.0f * radius, float(Bloom::max_half_width)));
    // One tap: also where the spread below underflows to 0, and exp(0 / 0) would be NaN.
    if (size == 0)
        return {1.0f};
    // The middle tap and size taps on either side: a radius of 1 gives 7 taps, 2 gives 13, and
    // from 3 on the clamp holds it at 19.
    std::vector<float> factors;
    factors.reserve(2 * static_cast<unsigned>(size) + 1);
    const float spread = (radius + radius) * radius;
    float sum = 0;
    for (int i = -size; i <= size; ++i) {
        factors.push_back(std::exp(static_cast<float>(-i * i) / spread));
        sum += factors.back();
    }
    // Without this the blur would change the brightness: for a radius of 1 the sum is about 2.506,
    // which makes the middle weight 0.399.
    for (float &factor : factors)
        factor /= sum;
    return factors;
}

} // namespace

Bloom::Template::Loader::Loader(Template &tmpl)
    : DerivedObjectLoader<Template, PostProcessor::Template::Loader>(tmpl)
{
    add("strength", &Loader::strength);
    add("radius", &Loader::radius);
}

void Bloom::Template::Loader::strength(float s)
{
    require_strength(s);
    obj->strength = s;
}

void Bloom::Template::Loader::radius(float r)
{
    require_radius(r, "Bloom::set_radius");
    obj->radius = r;
}

Bloom *Bloom::Template::create(unsigned width, unsigned height) const
{
    // Owned here until the setters are done, as both throw for values assigned directly to the
    // template. The caller owns the released pointer.
    auto bloom = std::make_unique<Bloom>(divided(width), divided(height));
    bloom->set_radius(radius);
    bloom->set_strength(strength);
    return bloom.release();
}

Bloom::Bloom(unsigned width, unsigned height)
    : width_(width)
    , height_(height)
    , blur_shader_("bloom_blur.glsl")
    , combine_shader_("bloom_combine.glsl")
    , quad_(get_fullscreen_quad())
{
    // The step is one texel of the blur picture, also in the first pass, whose input can be
    // larger.
    blur_shdata_[0].uniform("delta", 1.0f / static_cast<float>(width), 0.0f);
    blur_shdata_[1].uniform("delta", 0.0f, 1.0f / static_cast<float>(height));
    for (auto &target : target_)
        target = std::make_unique<RenderTarget>(width, height, blur_format());
    // The combine pass may stretch this picture to a larger output. The other target is read by a
    // pass of its own size.
    target_[1]->set_texture_filter(LINEAR);
    common_shdata_.uniform("source", 0);
    common_shdata_.uniform("blurred", 1);
    combine_texturing_.attach(1, target_[1]->get_target_texture(OUTPUT_COLOR));
    set_radius(2.0f);
    set_strength(0.2f);
}

// Defined here because destroying the unique_ptrs needs the complete RenderTarget, which the
// header only declares.
Bloom::~Bloom() = default;

std::vector<float> Bloom::gaussian_factors(float radius)
{
    require_radius(radius, "Bloom::gaussian_factors");
    return make_gaussian_factors(radius);
}

void Bloom::set_radius(float radius)
{
    require_radius(radius, "Bloom::set_radius");
    const std::vector<float> factors = make_gaussian_factors(radius);
    const unsigned count = static_cast<unsigned>(factors.size());
    // The count is odd, so halving it gives the half-width: 13 / 2 = 6.
    common_shdata_.uniform("size", static_cast<int>(count / 2));
    common_shdata_.uniform1_array("factors", count, factors.data());
    radius_ = radius;
}

void Bloom::set_strength(float strength)
{
    require_strength(strength);
    common_shdata_.uniform("strength", strength);
    strength_ = strength;
}

void Bloom::render(Renderer &renderer, const Texture2D &color, const Texture2D &)
{
    Renderer::Push push(renderer);
    renderer.set_shader_program(&blur_shader_, &common_shdata_);
    const Texture2D *input = &color;
    for (unsigned i = 0; i < 2; ++i) {
        TargetBinding binding(target_[i]->get_framebuffer());
        // Drops this pass's texture and step again, so that the second pass starts from the shared
        // data alone.
        Renderer::Push pass(renderer);
        renderer.set_texture(input);
        renderer.add_shader_data(blur_shdata_[i]);
        quad_.draw(renderer);
        input = &target_[i]->get_target_texture(OUTPUT_COLOR);
    }
    combine_texturing_.attach(0, color);
    renderer.set_texturing(&combine_texturing_);
    renderer.set_shader_program(&combine_shader_);
    quad_.draw(renderer);
}

} // namespace Qor::GL
