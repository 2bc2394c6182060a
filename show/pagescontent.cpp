#include "show/pagescontent.h"

#include "datafile/collection.h"
#include "gl/matrix.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "show/lissajouscontent.h"
#include "stringcodec/utf8.h"

#include <cmath>
#include <string>

namespace Qor::Show {

namespace {

using LinAl::Vector3;

float radians(float degrees)
{
    return static_cast<float>(degrees / 57.295779513082323);
}

} // namespace

PagesContent::PagesContent(DataFile::Collection &collection, LissajousContent &lissajous,
                           unsigned offset)
    : CodeContent(collection, "pages.code", 1.0f)
    , lissajous_content(&lissajous)
    , iteration_offset(offset)
    , page_mesh(&collection.get<GL::Mesh>("page.mesh"))
    , page_technique(&GL::Technique::get_with_pass(collection, "page.tech"))
    , title_mesh(text_format())
    , subtitle_mesh(text_format())
    , text_technique(&GL::Technique::get_with_pass(collection, "text.tech"))
    , overlay_mesh(&collection.get<GL::Mesh>("effect2d.mesh"))
    , background_technique(&GL::Technique::get_with_pass(collection, "pages_bg.tech"))
{
    walk.preamble_end = 0;
    walk.loop_start = 10;
    walk.loop_length = 4;
    walk.base_duration = 0.0f;
    const auto &font = collection.get<GL::Font>("vga.font");
    const auto build_centred = [&font](GL::Mesh &mesh, const std::string &text) {
        StringCodec::Utf8::Decoder decoder;
        // Moving the text left by half its width puts its middle at x = 0: a width of 8 starts at
        // -4. draw_shaking turns and scales it about that point.
        const float width = font.get_string_width(text, decoder);
        build_text(mesh, font, text, GL::Matrix::translation(Vector3(-0.5f * width, 0, 0)));
    };
    build_centred(title_mesh, "Mielenkiintoiset");
    build_centred(subtitle_mesh, "Sivut");
}

PagesContent::~PagesContent() = default;

void PagesContent::prepare(unsigned, unsigned line, float)
{
    if (line != 10)
        return;
    ++page_count;
    // x falls in 120 to 520 and y in 120 to 240. Taking x, y and then the angle in separate
    // statements fixes which random number each one gets.
    const float x = around(320, 200);
    const float y = around(180, 60);
    page_position = Vector3(x, y, 0);
    page_angle = radians(around(0, 30));
}

void PagesContent::render(GL::Renderer &renderer, unsigned iteration, unsigned line)
{
    lissajous_content->render(renderer, iteration + iteration_offset, line);
}

void PagesContent::render_overlay(GL::Renderer &renderer)
{
    GL::Renderer::Push push(renderer);

    const float a = around(0, 1);
    const float b = around(0, 1);
    // Dividing by d makes the first two numbers of the shape a unit vector: a = 0.3 and b = 0.4
    // give d = 0.5 and (0.8, 0.6).
    const float d = std::sqrt(a * a + b * b);
    const float c = around(0, 1);
    shdata.uniform("shape", b / d, a / d, c);
    shdata.uniform("tex_layer", static_cast<float>(page_count));
    background_technique->get_pass(GL::Tag()).apply(renderer);
    renderer.add_shader_data(shdata);
    overlay_mesh->draw(renderer);

    page_technique->get_pass(GL::Tag()).apply(renderer);
    {
        // Ends the page's transform before the title is drawn.
        GL::Renderer::Push page(renderer);
        renderer.transform(GL::Matrix()
                               .translate(page_position)
                               .rotate(page_angle + radians(around(0, 5)), Vector3(0, 0, 1)));
        renderer.add_shader_data(shdata);
        page_mesh->draw(renderer);
    }

    text_technique->get_pass(GL::Tag()).apply(renderer);
    draw_shaking(renderer, title_mesh, 280, 220, 20);
    draw_shaking(renderer, subtitle_mesh, 360, 160, 5);
}

float PagesContent::around(float centre, float spread)
{
    // The generator starts at 1, hence the subtraction. Its first number, 48271, gives unit =
    // 48270 / 2^31 = 0.0000225, and around(320, 200) returns 120.009.
    float unit = static_cast<float>(random() - 1) * 0x1p-31f;
    // The largest numbers round up to 2^31 as floats, which would make unit 1.
    if (unit >= 1)
        unit = std::nextafter(1.0f, 0.0f);
    return centre + spread * (2 * unit - 1);
}

void PagesContent::draw_shaking(GL::Renderer &renderer, const GL::Mesh &mesh, float x, float y,
                                float degrees)
{
    GL::Renderer::Push push(renderer);
    const Vector3 position(around(x, 20), around(y, 20), 0);
    const float angle = radians(around(degrees, 10));
    const float scale = around(50, 10);
    renderer.transform(GL::Matrix()
                           .translate(position)
                           .rotate(angle, Vector3(0, 0, 1))
                           .scale(Vector3(scale, scale, scale)));
    mesh.draw(renderer);
}

} // namespace Qor::Show
