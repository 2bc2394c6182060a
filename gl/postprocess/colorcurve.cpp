/*
 * Draws a full-screen quad whose shader reads the picture from texture unit 0 and the 256-entry
 * curve from unit 1. Each setting is checked first, then sent to the shader data or the curve
 * texture, and last kept in a member for the getters, so a refused value changes nothing. The
 * template's loader runs the same checks while parsing, and create() passes its fields through the
 * setters, which check them again.
 */
#include "gl/postprocess/colorcurve.h"

#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/texture2d.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace Qor::GL {

namespace {

// Rounds to nearest for v in 0 to 1: 1 becomes 255.5 and truncates to 255. A v clearly above 1
// would not fit the byte.
std::uint8_t to_entry(float v)
{
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// 2 to the power of e overflows float from 128 on: the picture would turn white. NaN fails too.
float exposure_of(float e, const char *operation)
{
    // A very negative e passes: -200 underflows to 0, which is finite, and gives black.
    const float exposure = std::exp2(e);
    if (!std::isfinite(exposure))
        throw std::invalid_argument(operation);
    return exposure;
}

// NaN fails both.
void require_brightness_response(float b, const char *operation)
{
    if (!(b > 0 && b <= 1))
        throw std::invalid_argument(operation);
}

// The lower bound in double precision takes the float nearest to 0.1.
void require_gamma(float g, const char *operation)
{
    if (!(static_cast<double>(g) >= 0.1 && g <= 10.0f))
        throw std::invalid_argument(operation);
}

} // namespace

ColorCurve::Template::Loader::Loader(Template &tmpl)
    : DerivedObjectLoader<Template, PostProcessor::Template::Loader>(tmpl)
{
    add("brightness_response", &Loader::brightness_response);
    add("exposure_adjust", &Loader::exposure_adjust);
    add("gamma", &Loader::gamma);
    add("srgb", &Loader::srgb);
}

void ColorCurve::Template::Loader::brightness_response(float b)
{
    require_brightness_response(b, "ColorCurve::set_brightness_response");
    obj->brightness_response = b;
}

void ColorCurve::Template::Loader::exposure_adjust(float e)
{
    // Called only for its check; the field keeps stops, not the factor.
    exposure_of(e, "ColorCurve::set_exposure_adjust");
    obj->exposure_adjust = e;
}

// Clearing srgb here lets the later statement win. srgb() leaves gamma as it was, since create()
// ignores it then.
void ColorCurve::Template::Loader::gamma(float g)
{
    require_gamma(g, "ColorCurve::set_gamma");
    obj->gamma = g;
    obj->srgb = false;
}

void ColorCurve::Template::Loader::srgb()
{
    obj->srgb = true;
}

ColorCurve *ColorCurve::Template::create(unsigned, unsigned) const
{
    // Fields set without the loader may be out of range; if a setter throws, the unique_ptr frees
    // the curve. On success the caller owns it.
    auto curve = std::make_unique<ColorCurve>();
    curve->set_exposure_adjust(exposure_adjust);
    curve->set_brightness_response(brightness_response);
    if (srgb)
        curve->set_srgb();
    else
        curve->set_gamma(gamma);
    return curve.release();
}

ColorCurve::ColorCurve()
    : shprog_("colorcurve.glsl")
    , quad_(get_fullscreen_quad())
{
    shdata_.uniform("source", 0);
    shdata_.uniform("curve", 1);
    curve_.storage(LUMINANCE, 256, 1);
    curve_.set_min_filter(LINEAR);
    curve_.set_wrap(CLAMP_TO_EDGE);
    texturing_.attach(1, curve_);
    set_exposure_adjust(0);
    set_brightness_response(0.4f);
    set_linear();
}

void ColorCurve::set_exposure_adjust(float e)
{
    shdata_.uniform("exposure", exposure_of(e, "ColorCurve::set_exposure_adjust"));
    exposure_adjust_ = e;
}

LinAl::Vector3 ColorCurve::brightness_response_terms(float b)
{
    require_brightness_response(b, "ColorCurve::brightness_response_terms");
    float c = 0;
    // A slope of 1 at 0 needs b * c^(b - 1) = 1, hence c = b^(1 / (1 - b)); d = c^b then makes
    // f(0) = 0. For b = 0.5, c is 0.25 and d is 0.5. At b = 1 the exponent would divide by zero,
    // so c and d stay 0.
    if (b < 1) {
        const float exponent = 1.0f / (1.0f - b);
        c = std::pow(b, exponent);
    }
    return LinAl::Vector3(b, c, std::pow(c, b));
}

void ColorCurve::set_brightness_response(float b)
{
    require_brightness_response(b, "ColorCurve::set_brightness_response");
    shdata_.uniform("brightness_response", brightness_response_terms(b));
    brightness_response_ = b;
}

void ColorCurve::set_inverse_brightness_response(float x)
{
    // Takes x from 1 up: 2 gives 0.5, while 0.5 would give 2 and is refused in the name of
    // set_brightness_response.
    set_brightness_response(1.0f / x);
}

ColorCurve::Curve ColorCurve::gamma_curve(float g)
{
    require_gamma(g, "ColorCurve::gamma_curve");
    Curve curve;
    const float exponent = 1.0f / g;
    for (unsigned i = 0; i < curve.size(); ++i)
        curve[i] = to_entry(std::pow(static_cast<float>(i) / 255.0f, exponent));
    return curve;
}

ColorCurve::Curve ColorCurve::srgb_curve()
{
    Curve curve;
    curve[0] = 0;
    for (unsigned i = 1; i < curve.size(); ++i) {
        const float x = static_cast<float>(i) / 255.0f;
        const float v =
            x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f;
        // Entry 1 has x = 0.0039, above the threshold: the power gives 0.0498, stored as 13.
        curve[i] = to_entry(v);
    }
    return curve;
}

ColorCurve::Curve ColorCurve::linear_curve()
{
    Curve curve;
    for (unsigned i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<std::uint8_t>(i);
    return curve;
}

void ColorCurve::set_gamma(float g)
{
    require_gamma(g, "ColorCurve::set_gamma");
    set_curve(gamma_curve(g));
}

void ColorCurve::set_srgb()
{
    set_curve(srgb_curve());
}

void ColorCurve::set_linear()
{
    set_curve(linear_curve());
}

void ColorCurve::set_curve(const Curve &curve)
{
    curve_.image(0, LUMINANCE, UNSIGNED_BYTE, curve.data());
    curve_table_ = curve;
}

void ColorCurve::render(Renderer &renderer, const Texture2D &color, const Texture2D &)
{
    // The picture may differ from call to call, so unit 0 is attached each time. The result goes
    // to the framebuffer the caller has bound.
    texturing_.attach(0, color);
    Renderer::Push push(renderer);
    renderer.set_shader_program(&shprog_, &shdata_);
    renderer.set_texturing(&texturing_);
    quad_.draw(renderer);
}

} // namespace Qor::GL
