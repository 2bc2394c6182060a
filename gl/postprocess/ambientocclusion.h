#ifndef QOR_GL_POSTPROCESS_AMBIENTOCCLUSION_H_
#define QOR_GL_POSTPROCESS_AMBIENTOCCLUSION_H_

#include "datafile/derivedobjectloader.h"
#include "gl/matrix.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/texturing.h"
#include "gl/rendertarget.h"
#include "gl/texture2d.h"
#include "linal/vector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Qor::GL {

// Screen-space ambient occlusion: estimates from the depth picture how much of a small
// neighbourhood of each pixel nearby geometry hides, with a fixed set of sample points turned
// per pixel by a tiled rotation texture, into a one-channel picture of the effect's own size;
// then darkens the colour by a depth-aware average of that estimate.
class AmbientOcclusion : public PostProcessor {
public:
    class Template : public PostProcessor::Template {
    public:
        // "darkness", "edge_depth_threshold" and "occlusion_radius" with a number, "samples"
        // with an integer, refused at its statement as set_n_samples refuses it.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void samples(unsigned n);
        };

        // An occlusion picture of the pipeline's size divided by size_divisor.
        AmbientOcclusion *create(unsigned width, unsigned height) const override;

        unsigned n_samples = 16;
        float occlusion_radius = 0.5f;
        float darkness = 1.0f;
        float edge_depth_threshold = 0.1f;
    };

    static constexpr unsigned max_samples = 32;
    // The rotation texture: 4 x 4 texels of RGBA bytes, row by row.
    using RotationTexels = std::array<std::uint8_t, 4 * 4 * 4>;

    // The size of the occlusion picture.
    AmbientOcclusion(unsigned width, unsigned height);

    // 1 to max_samples points (std::out_of_range "AmbientOcclusion::set_n_samples").
    void set_n_samples(unsigned n);
    // The view-space radius of the neighbourhood.
    void set_occlusion_radius(float radius);
    // 0 leaves the colour alone, 1 darkens fully.
    void set_darkness(float darkness);
    // How far, relative to the radius, a neighbour's depth may differ and still count in the
    // average.
    void set_edge_depth_threshold(float threshold);

    unsigned get_width() const { return occlude_target_.get_width(); }
    unsigned get_height() const { return occlude_target_.get_height(); }
    unsigned get_n_samples() const { return n_samples_; }
    float get_occlusion_radius() const { return occlusion_radius_; }
    float get_darkness() const { return darkness_; }
    float get_edge_depth_threshold() const { return edge_depth_threshold_; }

    // Unprojects with the inverse of the renderer's camera projection (LinAl::not_invertible,
    // before drawing anything, when it has none); without a camera the last one stays.
    void render(Renderer &renderer, const Texture2D &color, const Texture2D &depth) override;

    // The n sample points for set_n_samples: on spheres whose radii grow quadratically from
    // 0.1 for the first to 1 for the last; a single point lies at 1.
    static std::vector<LinAl::Vector3> sample_points(unsigned n);
    // Each texel is a rotation about the view axis, mirrored along it on every other texel.
    static RotationTexels rotation_texels();

private:
    // Inverts and uploads only a projection other than the last one inverted.
    void update_inverse_projection(const Matrix &projection);

    Texture2D rotate_lookup_;
    RenderTarget occlude_target_;
    Texturing texturing_;
    Program occlude_shader_;
    Program combine_shader_;
    ProgramData shdata_;
    const Mesh &quad_;
    // The projection whose inverse shdata_ holds.
    std::optional<Matrix> inverted_projection_;
    unsigned n_samples_ = 0;
    float occlusion_radius_ = 0;
    float darkness_ = 0;
    float edge_depth_threshold_ = 0;
};

} // namespace Qor::GL

#endif
