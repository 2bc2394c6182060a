#ifndef QOR_GL_POSTPROCESS_COLORCURVE_H_
#define QOR_GL_POSTPROCESS_COLORCURVE_H_

#include "datafile/derivedobjectloader.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/texturing.h"
#include "gl/texture1d.h"
#include "linal/vector.h"

#include <array>
#include <cstdint>

namespace Qor::GL {

// Tone mapping: scales the colour by an exposure, compresses brightness with a power law that
// turns brightness above 1 into a shift towards white, then maps each channel through a curve
// of 256 entries (gamma, sRGB encoding or identity). It keeps no picture of its own.
class ColorCurve : public PostProcessor {
public:
    class Template : public PostProcessor::Template {
    public:
        // "brightness_response", "exposure_adjust" and "gamma" with a number, "srgb" without
        // arguments; of "gamma" and "srgb" the later one decides. Values that the effect would
        // refuse are refused at their statements as its setters refuse them.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void brightness_response(float b);
            void exposure_adjust(float e);
            void gamma(float g);
            void srgb();
        };

        // The size does not matter.
        ColorCurve *create(unsigned width, unsigned height) const override;

        float exposure_adjust = 0.0f;
        float brightness_response = 0.4f;
        float gamma = 1.0f;
        bool srgb = false;
    };

    using Curve = std::array<std::uint8_t, 256>;

    ColorCurve();

    // In stops: the colour is multiplied by 2 to the power of e, which must be a finite float
    // (e < 128; std::invalid_argument "ColorCurve::set_exposure_adjust").
    void set_exposure_adjust(float e);
    // The exponent b of the response, 0 < b <= 1 (std::invalid_argument
    // "ColorCurve::set_brightness_response"); 1 is linear.
    void set_brightness_response(float b);
    void set_inverse_brightness_response(float x);
    // 0.1 <= g <= 10 (std::invalid_argument "ColorCurve::set_gamma").
    void set_gamma(float g);
    void set_srgb();
    void set_linear();

    float get_exposure_adjust() const { return exposure_adjust_; }
    float get_brightness_response() const { return brightness_response_; }
    const Curve &get_curve() const { return curve_table_; }

    // The depth is not used.
    void render(Renderer &renderer, const Texture2D &color, const Texture2D &depth) override;

    // (b, c, d) of the response f(x) = (x + c)^b - d, which keeps f(0) = 0 and a slope of 1
    // at 0, for a b that set_brightness_response takes.
    static LinAl::Vector3 brightness_response_terms(float b);
    static Curve gamma_curve(float g);
    static Curve srgb_curve();
    static Curve linear_curve();

private:
    void set_curve(const Curve &curve);

    float exposure_adjust_ = 0;
    float brightness_response_ = 0;
    Curve curve_table_{};
    Program shprog_;
    ProgramData shdata_;
    Texture1D curve_;
    Texturing texturing_;
    const Mesh &quad_;
};

} // namespace Qor::GL

#endif
