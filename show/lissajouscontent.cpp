/*
 * Builds the whole curve once as a line strip and lets each loop iteration add a piece by moving
 * the "range" uniform along the curve parameter. Before that, prepare records two lines crossing
 * at the piece's end point. The curve and the overlay share shdata.
 */
#include "show/lissajouscontent.h"

#include "datafile/collection.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/vertexformat.h"

#include <cmath>

namespace Qor::Show {

namespace {

// The curve's parameter step per vertex and per iteration.
constexpr float step = 0.03f;

float curve_x(float t)
{
    return 320 + 200 * std::cos(3 * t);
}

float curve_y(float t)
{
    return 180 + 120 * std::sin(5 * t);
}

} // namespace

LissajousContent::LissajousContent(DataFile::Collection &collection)
    : CodeContent(collection, "lissajous.code", 1.0f)
    , curve_technique(&GL::Technique::get_with_pass(collection, "lissajous.tech"))
    , overlay_technique(
          &GL::Technique::get_with_pass(collection, "lissajous_overlay.tech"))
    , curve_mesh((GL::ATTRIB1, 1, GL::VERTEX2))
    , overlay_mesh(&collection.get<GL::Mesh>("effect2d.mesh"))
{
    walk.preamble_end = 3;
    walk.loop_start = 10;
    walk.loop_length = 4;
    walk.iterations = 210;
    // The walk reaches iteration 180, where the show's pages content takes the figure over, 64
    // beats after its step segment starts (on the show's grid of 1/30 beat).
    walk.speedup = 1.104955f;

    GL::MeshBuilder builder(curve_mesh);
    builder.begin(GL::LINE_STRIP);
    // 211 vertices bound 210 segments, one per iteration; the last t is 210 * 0.03 = 6.3, just
    // past 2 pi, so the figure closes.
    for (unsigned i = 0; i < curve_vertices; ++i) {
        const float t = static_cast<float>(i) * step;
        builder.attrib(1, t);
        builder.vertex(curve_x(t), curve_y(t));
    }
    builder.end();

    // With a and b 0 and c 1 no point satisfies the equation, so unused slots describe no line.
    lines.fill(LinAl::Vector4(0, 0, 1, 0));
    shdata.uniform("screen_size", 640.0f, 360.0f);
    upload_lines();
}

LissajousContent::~LissajousContent() = default;

void LissajousContent::prepare(unsigned iteration, unsigned line, float beat)
{
    if (line == 10 || line == 11) {
        const float t = static_cast<float>(iteration + 1) * step;
        if (line == 10)
            lines[line_count] = LinAl::Vector4(1, 0, -std::floor(curve_x(t)), beat);
        else
            lines[line_count] = LinAl::Vector4(0, 1, -std::floor(curve_y(t)), beat);
        // Two entries per iteration fill the 16 slots in eight iterations; then the oldest are
        // overwritten.
        line_count = (line_count + 1) % line_slots;
        upload_lines();
    }
    shdata.uniform("time", beat);
}

void LissajousContent::render(GL::Renderer &renderer, unsigned iteration, unsigned line)
{
    if (line != 2 && line != 12)
        return;
    if (line < walk.loop_start)
        shdata.uniform("range", -0.001f, 0.001f);
    else
        shdata.uniform("range", step * static_cast<float>(iteration),
                       step * static_cast<float>(iteration + 1) + 0.001f);
    GL::Renderer::Push push(renderer);
    curve_technique->get_pass(GL::Tag()).apply(renderer);
    renderer.flush_shader_data();
    renderer.add_shader_data(shdata);
    curve_mesh.draw(renderer);
}

void LissajousContent::render_overlay(GL::Renderer &renderer)
{
    draw(renderer, *overlay_technique, *overlay_mesh, &shdata);
}

void LissajousContent::upload_lines()
{
    // Reads all 16 vectors through the first one's data, as 64 consecutive floats.
    shdata.uniform4_array("lines", line_slots, lines[0].data());
}

} // namespace Qor::Show
