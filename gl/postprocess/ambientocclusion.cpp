/*
 * Estimates occlusion in one full-screen pass and applies it in a second. The first pass writes
 * into the effect's own target, the second mixes that picture with the colour into the framebuffer
 * the caller had bound. Both share one Texturing, with the frame's colour and depth on units 0 and
 * 1, the estimate on 2 and the rotation texture on 3, and one ProgramData for the parameters. The
 * setters write to that data as well as to the members behind the getters, and a Template builds
 * its effect through the same setters.
 */
#include "gl/postprocess/ambientocclusion.h"

#include "gl/matrix.h"
#include "gl/render/camera.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "linal/matrix.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

namespace Qor::GL {

namespace {

// The minimal-standard sequence from state 1, as floats in [0, 1).
class Sequence {
public:
    float next() { return static_cast<float>(generator_()) * 0x1p-31f; }

private:
    // The fixed seed makes a new Sequence repeat the same numbers, so sample points and rotations
    // are equal in every run. The first number is 48271 / 2^31, about 0.00002.
    std::minstd_rand generator_{1};
};

RenderTargetFormat occlusion_format()
{
    return (RenderTargetFormat(OUTPUT_COLOR), RED);
}

// The setter's rule, which the loader applies too, so that a pipeline file fails at its line.
void require_sample_count(unsigned n, const char *operation)
{
    if (n < 1 || n > AmbientOcclusion::max_samples)
        throw std::out_of_range(operation);
}

// For a count that require_sample_count takes.
std::vector<LinAl::Vector3> make_sample_points(unsigned n)
{
    Sequence sequence;
    std::vector<LinAl::Vector3> points;
    points.reserve(n);
    // The square of the last index, which brings the last point to 0.9 + 0.1 = 1. For 16 samples
    // it is 225, so point 8 gets 0.9 * 64 / 225 + 0.1 = 0.356.
    const float last = static_cast<float>((n - 1) * (n - 1));
    for (unsigned i = 0; i < n; ++i) {
        // Separate statements fix the order of the draws; between the arguments of one call it
        // would be unspecified.
        const float a = sequence.next() - 0.5f;
        const float b = sequence.next() - 0.5f;
        const float c = sequence.next() - 0.5f;
        const float length = std::sqrt(a * a + b * b + c * c);
        const float f = static_cast<float>(i);
        // The quadratic growth has no span for a single point: it goes to the full radius.
        const float scale = n == 1 ? 1.0f : (0.9f * f) * f / last + 0.1f;
        points.emplace_back(c / length * scale, b / length * scale, a / length * scale);
    }
    return points;
}

} // namespace

AmbientOcclusion::Template::Loader::Loader(Template &tmpl)
    : DerivedObjectLoader<Template, PostProcessor::Template::Loader>(tmpl)
{
    add("darkness", &Template::darkness);
    add("edge_depth_threshold", &Template::edge_depth_threshold);
    add("occlusion_radius", &Template::occlusion_radius);
    add("samples", &Loader::samples);
}

void AmbientOcclusion::Template::Loader::samples(unsigned n)
{
    require_sample_count(n, "AmbientOcclusion::set_n_samples");
    // Reached after the check, so a refused count leaves the template as it was.
    obj->n_samples = n;
}

AmbientOcclusion *AmbientOcclusion::Template::create(unsigned width, unsigned height) const
{
    // Owned here until the setters are done, because set_n_samples throws for a bad n_samples that
    // was assigned directly. The caller owns the released pointer.
    auto effect = std::make_unique<AmbientOcclusion>(divided(width), divided(height));
    effect->set_n_samples(n_samples);
    effect->set_occlusion_radius(occlusion_radius);
    effect->set_darkness(darkness);
    effect->set_edge_depth_threshold(edge_depth_threshold);
    return effect.release();
}

AmbientOcclusion::AmbientOcclusion(unsigned width, unsigned height)
    : occlude_target_(width, height, occlusion_format())
    , occlude_shader_("ambientocclusion_occlude.glsl")
    , combine_shader_("ambientocclusion_combine.glsl")
    , quad_(get_fullscreen_quad())
{
    occlude_target_.set_texture_filter(LINEAR);
    texturing_.attach(2, occlude_target_.get_target_texture(OUTPUT_COLOR));
    rotate_lookup_.storage(RGBA, 4, 4, 1);
    // Interpolating between texels would blend unrelated angles and mirror flags into something
    // that is no rotation.
    rotate_lookup_.set_filter(NEAREST);
    const RotationTexels texels = rotation_texels();
    rotate_lookup_.image(0, RGBA, UNSIGNED_BYTE, texels.data());
    texturing_.attach(3, rotate_lookup_);
    // These numbers are texture units and must agree with the attach calls above and in render.
    shdata_.uniform("source", 0);
    shdata_.uniform("depth", 1);
    shdata_.uniform("occlusion", 2);
    shdata_.uniform("rotate", 3);
    shdata_.uniform("inverse_projection", Matrix());
    set_n_samples(16);
    set_occlusion_radius(0.5f);
    set_darkness(1.0f);
    set_edge_depth_threshold(0.1f);
}

AmbientOcclusion::RotationTexels AmbientOcclusion::rotation_texels()
{
    Sequence sequence;
    RotationTexels texels;
    for (unsigned i = 0; i < 16; ++i) {
        const float angle =
            static_cast<float>(static_cast<double>(sequence.next()) * 2 * std::numbers::pi);
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        const auto green = static_cast<std::uint8_t>((0.5f * s + 0.5f) * 255.0f);
        const bool odd = (i / 4 + i % 4) % 2;
        texels[i * 4] = static_cast<std::uint8_t>((0.5f * c + 0.5f) * 255.0f);
        texels[i * 4 + 1] = green;
        // Stands for the negated sine. Taking it from the stored byte keeps the sum at 255: a sine
        // of 0 gives 127 and 128, where converting both would truncate to 127 twice.
        texels[i * 4 + 2] = static_cast<std::uint8_t>(255 - green);
        texels[i * 4 + 3] = odd ? 255 : 0;
    }
    return texels;
}

std::vector<LinAl::Vector3> AmbientOcclusion::sample_points(unsigned n)
{
    require_sample_count(n, "AmbientOcclusion::sample_points");
    return make_sample_points(n);
}

void AmbientOcclusion::set_n_samples(unsigned n)
{
    require_sample_count(n, "AmbientOcclusion::set_n_samples");
    std::vector<float> components;
    for (const LinAl::Vector3 &point : make_sample_points(n))
        components.insert(components.end(), point.data(), point.data() + 3);
    shdata_.uniform3_array("sample_points", n, components.data());
    shdata_.uniform("n_samples", static_cast<int>(n));
    n_samples_ = n;
}

void AmbientOcclusion::set_occlusion_radius(float radius)
{
    shdata_.uniform("occlusion_radius", radius);
    occlusion_radius_ = radius;
}

void AmbientOcclusion::set_darkness(float darkness)
{
    shdata_.uniform("darkness", darkness);
    darkness_ = darkness;
}

void AmbientOcclusion::set_edge_depth_threshold(float threshold)
{
    shdata_.uniform("edge_depth_threshold", threshold);
    edge_depth_threshold_ = threshold;
}

void AmbientOcclusion::update_inverse_projection(const Matrix &projection)
{
    if (inverted_projection_ == projection)
        return;
    // A projection without an inverse throws here, before the uniform or the remembered projection
    // changes, so the two still belong together.
    shdata_.uniform("inverse_projection", Matrix(LinAl::invert(projection)));
    inverted_projection_ = projection;
}

void AmbientOcclusion::render(Renderer &renderer, const Texture2D &color, const Texture2D &depth)
{
    texturing_.attach(0, color);
    texturing_.attach(1, depth);
    if (const Camera *camera = renderer.get_camera())
        update_inverse_projection(camera->get_projection_matrix());
    Renderer::Push push(renderer);
    renderer.set_texturing(&texturing_);
    renderer.set_shader_program(&occlude_shader_, &shdata_);
    {
        // The scope ends this binding before the second pass, which draws to the caller's
        // framebuffer and samples the occlusion picture.
        TargetBinding binding(occlude_target_.get_framebuffer());
        quad_.draw(renderer);
    }
    // Changes the program alone: shdata_ and texturing_ stay in force from the first pass.
    renderer.set_shader_program(&combine_shader_);
    quad_.draw(renderer);
}

} // namespace Qor::GL
