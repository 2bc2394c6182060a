#ifndef QOR_DEMOSCENE_VIGNETTE_H_
#define QOR_DEMOSCENE_VIGNETTE_H_

#include "datafile/derivedobjectloader.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/programdata.h"

namespace Qor::GL {
class Program;
}

namespace Qor::DemoScene {

// Darkens the picture towards its edges as a camera lens does: the lens barrel cuts off part of
// the aperture for rays off the axis (optical vignetting), and illumination falls off with the
// fourth power of the cosine of the angle (natural vignetting). Distances are measured from the
// centre in units of the longer half-axis of the picture, so the vignette is round.
class Vignette : public GL::PostProcessor {
public:
    class Template : public GL::PostProcessor::Template {
    public:
        // "optical" and "natural", each with two numbers, refused at their statements as the
        // setters refuse them.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void optical(float a, float b);
            void natural(float n, float s);
        };

        // For the aspect ratio of the pipeline's size; the setters' errors come out of here
        // for values not loaded from a file.
        Vignette *create(unsigned width, unsigned height) const override;

        float optical_a = 1.0f;
        float optical_b = 0.5f;
        float natural_n = 1.0f;
        float natural_s = 1.0f;
    };

    // aspect: the picture's width / height.
    explicit Vignette(float aspect);

    // The picture is untouched up to the distance a - b from the centre and black from a + b
    // on, falling smoothly in between; std::invalid_argument "Vignette::set_optical" unless
    // 0 <= b <= a.
    void set_optical(float a, float b);
    // At the distance n the illumination has fallen by s stops; std::invalid_argument
    // "Vignette::set_natural" unless n > 0 and s >= 0.
    void set_natural(float n, float s);

    const GL::ProgramData &get_shader_data() const { return shdata; }

    // The depth is not used.
    void render(GL::Renderer &renderer, const GL::Texture2D &color,
                const GL::Texture2D &depth) override;

private:
    const GL::Mesh &quad;
    const GL::Program *shader;
    GL::ProgramData shdata;
};

} // namespace Qor::DemoScene

#endif
