#ifndef QOR_DEMOSCENE_FILMGRAIN_H_
#define QOR_DEMOSCENE_FILMGRAIN_H_

#include "datafile/derivedobjectloader.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/programdata.h"
#include "gl/render/texturing.h"
#include "gl/texture2darray.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Qor::GL {
class Program;
}

namespace Qor::DemoScene {

// Moving film grain: darkens the picture by a layer of noise, a different one every frame.
// The layers are made once on the CPU and kept as a 2D array texture that tiles the screen.
class FilmGrain : public GL::PostProcessor {
public:
    class Template : public GL::PostProcessor::Template {
    public:
        // "coarseness" and "strength" with a number, refused at their statements as the
        // setters refuse them; "layers" and "size" with an integer. The block's last size and
        // layer count are judged at its end: those that FilmGrain refuses are refused at the
        // line of the zero, else of the later of the two settings.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl);

        private:
            void coarseness(float c);
            void size(unsigned s);
            void layers(unsigned n);
            void strength(float s);
            void finish() override;

            std::optional<Position> size_at;
            std::optional<Position> layers_at;
            std::optional<Position> last_at;
        };

        // The pipeline's size does not matter.
        FilmGrain *create(unsigned width, unsigned height) const override;

        unsigned size = 256;
        unsigned layers = 16;
        float coarseness = 2.0f;
        float strength = 0.1f;
    };

    // The noise beyond which a size and layer count are surely a mistake.
    static constexpr std::uint64_t max_noise_bytes = std::uint64_t(1) << 28;

    // Layers of size x size texels. std::out_of_range "FilmGrain::FilmGrain" for a size or a
    // layer count of 0, or more noise than max_noise_bytes; sizes beyond what GL takes fail
    // as the texture's storage does.
    FilmGrain(unsigned size, unsigned layers);

    // One grain covers about c pixels: positive, and so large that half of it is a normal
    // float (std::invalid_argument "FilmGrain::set_coarseness" otherwise, NaN included).
    void set_coarseness(float c);
    // How dark the darkest grain makes the picture: 0 (no grain) to 1 (black)
    // (std::invalid_argument "FilmGrain::set_strength" otherwise).
    void set_strength(float s);

    unsigned get_size() const { return size; }
    unsigned get_layers() const { return layers; }
    // The layer of the latest render; 0 before the first.
    unsigned get_current_layer() const { return current_layer; }
    const GL::ProgramData &get_shader_data() const { return shdata; }
    const GL::Texture2DArray &get_grain() const { return grain; }

    // Moves on to the next layer. The depth is not used.
    void render(GL::Renderer &renderer, const GL::Texture2D &color,
                const GL::Texture2D &depth) override;

    // The layers, one after another, each size rows of size bytes. Each is a square of
    // random bytes upsampled to twice its resolution by cubic Hermite midpoints, seamlessly
    // tiling; the random bytes come from one minimal-standard generator seeded with 1. An odd
    // size leaves the last row and column of each layer 0.
    static std::vector<std::uint8_t> make_noise(unsigned size, unsigned layers);

private:
    const GL::Mesh &quad;
    const GL::Program *shader;
    GL::ProgramData shdata;
    GL::Texturing texturing;
    unsigned size;
    unsigned layers;
    GL::Texture2DArray grain;
    unsigned current_layer = 0;
};

} // namespace Qor::DemoScene

#endif
