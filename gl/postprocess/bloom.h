#ifndef QOR_GL_POSTPROCESS_BLOOM_H_
#define QOR_GL_POSTPROCESS_BLOOM_H_

#include "datafile/derivedobjectloader.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/texturing.h"

#include <memory>
#include <vector>

namespace Qor::GL {

class RenderTarget;

// Glow: blurs the picture with a separable Gaussian, across and then up, in two half-float
// pictures of the effect's own size, and mixes the blurred picture into the original.
class Bloom : public PostProcessor {
public:
    class Template : public PostProcessor::Template {
    public:
        // "strength" and "radius", each with a number, refused at their statements as the
        // setters refuse them.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void strength(float s);
            void radius(float r);
        };

        // Blur pictures of the pipeline's size divided by size_divisor.
        Bloom *create(unsigned width, unsigned height) const override;

        float radius = 2.0f;
        float strength = 0.2f;
    };

    // The largest half-width of the blur, in texels.
    static constexpr unsigned max_half_width = 9;

    // The size of the blur pictures.
    Bloom(unsigned width, unsigned height);
    ~Bloom() override;

    // The standard deviation of the Gaussian in texels of the blur pictures: positive, and
    // small enough that three times it fits an int (std::invalid_argument "Bloom::set_radius"
    // otherwise, NaN included). The blur reaches three deviations out, at most max_half_width.
    void set_radius(float radius);
    // The share of the blurred picture, 0 to 1 (std::invalid_argument "Bloom::set_strength").
    void set_strength(float strength);

    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }
    float get_radius() const { return radius_; }
    float get_strength() const { return strength_; }

    // The depth is not used.
    void render(Renderer &renderer, const Texture2D &color, const Texture2D &depth) override;

    // The weights of the blur's taps from -half width to +half width, adding up to 1, for a
    // radius that set_radius takes; a radius below a third of a texel has the one tap 1.
    static std::vector<float> gaussian_factors(float radius);

private:
    unsigned width_;
    unsigned height_;
    float radius_ = 0;
    float strength_ = 0;
    std::unique_ptr<RenderTarget> target_[2];
    ProgramData common_shdata_;
    Program blur_shader_;
    ProgramData blur_shdata_[2];
    Program combine_shader_;
    Texturing combine_texturing_;
    const Mesh &quad_;
};

} // namespace Qor::GL

#endif
