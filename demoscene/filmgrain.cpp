#include "demoscene/filmgrain.h"

#include "demoscene/resources.h"
#include "gl/bindrestore.h"
#include "gl/pixelstore.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/texture2d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <stdexcept>

namespace Qor::DemoScene {

namespace {

unsigned checked_size(unsigned size, unsigned layers)
{
    const std::uint64_t bytes = std::uint64_t(size) * size * layers;
    if (size == 0 || layers == 0 || bytes > FilmGrain::max_noise_bytes)
        throw std::out_of_range("FilmGrain::FilmGrain");
    return size;
}

// The setters' rules, which the loader applies too, so that a pipeline file fails at its line.
void require_coarseness(float c)
{
    // The shader divides by half of it: a half that is zero, or a denormal that the GPU may
    // flush to zero, would divide by zero; NaN and infinity fail too.
    if (!(c > 0 && std::isnormal(0.5f * c)))
        throw std::invalid_argument("FilmGrain::set_coarseness");
}

// The colour is multiplied by 1 - strength to 1: beyond 0 to 1 it would brighten, turn
// negative or grow without bound.
void require_strength(float s)
{
    if (!(s >= 0 && s <= 1))
        throw std::invalid_argument("FilmGrain::set_strength");
}

std::uint8_t clamp_byte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// One square of h x h values, read with wrap-around.
class Tile {
public:
    explicit Tile(unsigned h)
        : h_(h)
        , values_(std::size_t(h) * h)
    {}

    int &at(unsigned r, unsigned c) { return values_[std::size_t(r) * h_ + c]; }
    // Wrapped: a row or column one before 0 is asked for as h - 1 beyond it.
    int operator()(unsigned r, unsigned c) const
    {
        return values_[std::size_t(r % h_) * h_ + c % h_];
    }

private:
    unsigned h_;
    std::vector<int> values_;
};

// Doubles a tile of random bytes p into out, a square with rows of row_length bytes. Between two
// values goes the midpoint of the cubic Hermite curve through them whose slopes are the
// central differences: (p0 + p1) / 2 + (d0 - d1) / 16 for differences d over two steps. The
// centre of four values is that midpoint in y of the midpoints in x, with the y differences
// taken the same way along x as its slopes. Everything is in 16ths (or 256ths) to stay integer.
void upsample(const Tile &p, unsigned h, std::uint8_t *out, std::size_t row_length)
{
    Tile dy(h);
    for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < h; ++c)
            dy.at(r, c) = p(r + 1, c) - p(r + h - 1, c);
    auto dx = [&](unsigned r, unsigned c) { return p(r, c + 1) - p(r, c + h - 1); };
    auto dxy = [&](unsigned r, unsigned c) { return dy(r, c + 1) - dy(r, c + h - 1); };
    auto s = [&](unsigned q, unsigned c) {
        return 8 * (dy(q, c) + dy(q, c + 1)) + dxy(q, c) - dxy(q, c + 1);
    };
    for (unsigned r = 0; r < h; ++r) {
        std::uint8_t *even = out + 2 * r * row_length;
        std::uint8_t *odd = even + row_length;
        for (unsigned c = 0; c < h; ++c) {
            const int p00 = p(r, c);
            const int p01 = p(r, c + 1);
            const int p10 = p(r + 1, c);
            const int p11 = p(r + 1, c + 1);
            even[2 * c] = clamp_byte(p00);
            even[2 * c + 1] = clamp_byte((dx(r, c) + 8 * (p00 + p01) - dx(r, c + 1)) / 16);
            odd[2 * c] = clamp_byte((dy(r, c) + 8 * (p00 + p10) - dy(r + 1, c)) / 16);
            odd[2 * c + 1] =
                clamp_byte((64 * (p00 + p01 + p10 + p11) + s(r, c) - s(r + 1, c)) / 256);
        }
    }
}

} // namespace

FilmGrain::Template::Loader::Loader(Template &tmpl)
    : DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>(tmpl)
{
    add("coarseness", &Loader::coarseness);
    add("layers", &Loader::layers);
    add("size", &Loader::size);
    add("strength", &Loader::strength);
}

void FilmGrain::Template::Loader::coarseness(float c)
{
    require_coarseness(c);
    obj->coarseness = c;
}

void FilmGrain::Template::Loader::strength(float s)
{
    require_strength(s);
    obj->strength = s;
}

void FilmGrain::Template::Loader::size(unsigned s)
{
    obj->size = s;
    size_at = last_at = get_position();
}

void FilmGrain::Template::Loader::layers(unsigned n)
{
    obj->layers = n;
    layers_at = last_at = get_position();
}

void FilmGrain::Template::Loader::finish()
{
    try {
        checked_size(obj->size, obj->layers);
    } catch (const std::out_of_range &e) {
        const std::optional<Position> &at = obj->size == 0     ? size_at
                                            : obj->layers == 0 ? layers_at
                                                               : last_at;
        if (!at)
            throw error_at_end(e);
        throw DataFile::data_error(at->source, at->line, e);
    }
}

FilmGrain *FilmGrain::Template::create(unsigned, unsigned) const
{
    auto grain = std::make_unique<FilmGrain>(size, layers);
    grain->set_coarseness(coarseness);
    grain->set_strength(strength);
    return grain.release();
}

FilmGrain::FilmGrain(unsigned grain_size, unsigned layer_count)
    : quad(get_fullscreen_quad())
    , shader(&Resources::get_default().get<GL::Program>("filmgrain.glsl"))
    , size(checked_size(grain_size, layer_count))
    , layers(layer_count)
{
    grain.set_min_filter(GL::NEAREST);
    grain.set_mag_filter(GL::NEAREST);
    grain.set_wrap(GL::REPEAT);
    grain.storage(GL::R8, size, size, layers, 1);
    const std::vector<std::uint8_t> noise = make_noise(size, layers);
    GL::PixelStore tight;
    tight.set_alignment(1);
    GL::BindRestore<GL::PixelStore> unpack(tight);
    grain.image(0, GL::RED, GL::UNSIGNED_BYTE, noise.data());
    texturing.attach(1, grain);
    shdata.uniform("source", 0);
    shdata.uniform("grain", 1);
    shdata.uniform("grain_layer", 0);
    set_coarseness(2.0f);
    set_strength(0.1f);
}

void FilmGrain::set_coarseness(float c)
{
    require_coarseness(c);
    // The noise is stored at twice its own resolution.
    shdata.uniform("coarseness", 0.5f * c);
}

void FilmGrain::set_strength(float s)
{
    require_strength(s);
    shdata.uniform("strength", s);
}

void FilmGrain::render(GL::Renderer &renderer, const GL::Texture2D &color, const GL::Texture2D &)
{
    current_layer = (current_layer + 1) % layers;
    shdata.uniform("grain_layer", static_cast<int>(current_layer));
    texturing.attach(0, color);
    GL::Renderer::Push push(renderer);
    renderer.set_texturing(&texturing);
    renderer.set_shader_program(shader, &shdata);
    quad.draw(renderer);
}

std::vector<std::uint8_t> FilmGrain::make_noise(unsigned size, unsigned layers)
{
    const std::size_t layer_bytes = std::size_t(size) * size;
    std::vector<std::uint8_t> noise(layer_bytes * layers);
    const unsigned h = size / 2;
    if (h == 0)
        return noise;
    std::minstd_rand random(1);
    Tile source(h);
    for (unsigned layer = 0; layer < layers; ++layer) {
        for (unsigned r = 0; r < h; ++r)
            for (unsigned c = 0; c < h; ++c)
                source.at(r, c) = static_cast<int>(random() & 0xFF);
        upsample(source, h, noise.data() + layer_bytes * layer, size);
    }
    return noise;
}

} // namespace Qor::DemoScene
