/*
 * Turns a listing into meshes once, at construction, and afterwards picks what to draw from the
 * listing line it is given. Greetings become text meshes in listing order; the path becomes an
 * outline, control polygons and a triangle fill. next_segment ties the later calls together:
 * render advances it when a segment's line comes up, while step_duration and prepare search
 * forward from it. Segment lines therefore have to be rendered in path order.
 */
#include "show/greetscontent.h"

#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/matrix.h"
#include "gl/render/font.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/vertexformat.h"
#include "show/codetext.h"
#include "show/screen.h"
#include "strings/lexical_error.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <algorithm>

namespace Qor::Show {

namespace {

using LinAl::Vector3;

const GL::VertexFormat &line_format()
{
    static const GL::VertexFormat format = (GL::ATTRIB1, 1, GL::VERTEX2);
    return format;
}

void build_strip(GL::MeshBuilder &builder, const std::vector<LogoPath::Vertex> &strip)
{
    if (strip.empty())
        return;
    builder.begin(GL::LINE_STRIP);
    for (const LogoPath::Vertex &v : strip) {
        // The listing line travels with each vertex, so one mesh holds the whole path and the
        // "range" uniform selects the part to show.
        builder.attrib(1, v.line);
        builder.vertex(v.x, v.y);
    }
    builder.end();
}

constexpr const char *listing_name = "greets.code";

// The error of the listing's text at the offset, as the listing's own, read at place.
DataFile::data_error listing_error(const std::string &code, const std::string &place,
                                   std::size_t offset, const lexical_error &cause)
{
    return CodeText::error_at(code, offset, place, lexical_error(cause.what()));
}

// The logo of the listing read at place, whose errors name the listing there.
LogoPath read_logo(const std::string &code, const std::string &place)
{
    const std::string_view data = LogoPath::extract(code);
    try {
        return LogoPath(data);
    } catch (const LogoPath::bad_path &e) {
        // The path's offset counts from the start of data, a view into code. With data starting at
        // 9 and the error 2 into it, the listing offset is 11, reported as column 12.
        throw listing_error(
            code, place, static_cast<std::size_t>(data.data() - code.data()) + e.get_offset(), e);
    }
}

// Outline pixels drawn per beat.
constexpr float drawing_speed = 100;
// The line of the first greeting, and the greetings' pixels per font unit.
constexpr unsigned first_text_line = 2;
constexpr float text_size = 32;

} // namespace

GreetsContent::GreetsContent(DataFile::Collection &collection)
    : CodeContent(collection, listing_name, 0.5f)
    , text_technique(&GL::Technique::get_with_pass(collection, "text.tech"))
    , outline_mesh(line_format())
    , controls_mesh(line_format())
    , fill_mesh((GL::VERTEX2))
    , logo_technique(&GL::Technique::get_with_pass(collection, "logo.tech"))
    , controls_technique(&GL::Technique::get_with_pass(collection, "logo_controls.tech"))
    , fill_technique(&GL::Technique::get_with_pass(collection, "white.tech"))
    , overlay_mesh(&collection.get<GL::Mesh>("effect2d.mesh"))
    , clear_technique(&GL::Technique::get_with_pass(collection, "black.tech"))
    , dim_technique(&GL::Technique::get_with_pass(collection, "dim.tech"))
{
    walk.preamble_end = 9;
    walk.loop_start = 20;
    walk.loop_length = 79;
    walk.iterations = 1;
    walk.tail_start = 99;
    walk.base_duration = 2.0f;
    walk.speedup = 1.0f;
    const GL::Font &font = collection.get<GL::Font>("vga.font");
    build_logo_texts(font);
    const LogoPath path = read_logo(code, listing_place);
    build_path_meshes(path);
    segments = path.get_segments();
}

GreetsContent::~GreetsContent() = default;

void GreetsContent::build_logo_texts(const GL::Font &font)
{
    static const Regex text_element("<text x=\"([0-9]+)\" y=\"([0-9]+)\">([^<]+)</text>");
    std::size_t next_line = 0;
    for (const std::string &line : split_fields(code, '\n')) {
        const std::size_t line_start = next_line;
        // split_fields drops the newline, so 1 is added to keep next_line an offset into code.
        next_line += line.size() + 1;
        const RegMatch match = text_element.match(line);
        if (match.empty())
            continue;
        const auto coordinate = [&](unsigned group) {
            try {
                return LogoPath::coordinate(match.group(group).str);
            } catch (const lexical_error &e) {
                throw listing_error(code, listing_place, line_start + match.group(group).begin, e);
            }
        };
        const float x = coordinate(1);
        const float y = coordinate(2);
        auto mesh = std::make_unique<GL::Mesh>(text_format());
        // The document's y runs downwards and the screen's upwards: y 50 lands at 360 - 50 = 310.
        // Scaling applies to the glyphs before the translation, so the position stays in pixels.
        build_text(*mesh, font, match.group(3).str,
                   GL::Matrix()
                       .translate(Vector3(x, static_cast<float>(Screen::height) - y, 0))
                       .scale(Vector3(text_size, text_size, text_size)));
        text_meshes.push_back(std::move(mesh));
    }
}

void GreetsContent::build_path_meshes(const LogoPath &path)
{
    GL::MeshBuilder outline(outline_mesh);
    build_strip(outline, path.get_outline());
    GL::MeshBuilder controls(controls_mesh);
    for (const std::vector<LogoPath::Vertex> &strip : path.get_controls())
        build_strip(controls, strip);

    const std::vector<unsigned> triangles = path.triangulate();
    if (triangles.empty())
        return;
    GL::MeshBuilder fill(fill_mesh);
    // Every point goes in, in order, because the triangle indices refer to these positions. Points
    // still have the document's y, unlike the strips' vertices, which are used as they come.
    for (const LinAl::Vector2 &point : path.get_points())
        fill.vertex(point.x(), static_cast<float>(Screen::height) - point.y());
    fill.begin(GL::TRIANGLES);
    for (unsigned index : triangles)
        fill.element(index);
    fill.end();
}

template <typename Test>
std::size_t GreetsContent::find_segment(Test test) const
{
    // Starting at 1 or later guarantees that callers can read segments[i - 1].
    for (std::size_t i = std::max<std::size_t>(next_segment, 1); i < segments.size(); ++i)
        if (test(segments[i].line))
            return i;
    return segments.size();
}

float GreetsContent::previous_line(std::size_t i, unsigned fallback) const
{
    return static_cast<float>(i > 0 ? segments[i - 1].line : fallback);
}

float GreetsContent::step_duration(unsigned, unsigned line) const
{
    if (line < walk.loop_start || line >= walk.loop_start + walk.loop_length)
        return walk.base_duration;
    const std::size_t i = find_segment([line](unsigned segment_line) { return segment_line > line; });
    if (i == segments.size())
        return walk.base_duration;
    // Lines that do not increase along the path leave nothing to share the length over.
    const std::int64_t lines =
        std::int64_t(segments[i].line) - std::int64_t(segments[i - 1].line);
    if (lines <= 0)
        return walk.base_duration;
    const float duration = segments[i].length / (drawing_speed * static_cast<float>(lines));
    // A length that overflowed to infinity or NaN must not become a duration.
    return std::isfinite(duration) ? duration : walk.base_duration;
}

void GreetsContent::prepare(unsigned, unsigned line, float)
{
    if (line == 0)
        return;
    const std::size_t i = find_segment([line](unsigned segment_line) { return segment_line >= line; });
    if (i == segments.size())
        return;
    controls_data.uniform("range", previous_line(i, line) - 0.01f, static_cast<float>(line));
    controls_visible = true;
}

void GreetsContent::render(GL::Renderer &renderer, unsigned, unsigned line)
{
    if (line == 1) {
        draw(renderer, *dim_technique, *overlay_mesh);
    } else if (line >= first_text_line && line <= walk.preamble_end) {
        if (line - first_text_line < text_meshes.size())
            draw(renderer, *text_technique, *text_meshes[line - first_text_line]);
    } else if (line > walk.preamble_end && next_segment < segments.size() &&
               segments[next_segment].line == line) {
        GL::Renderer::Push push(renderer);
        logo_technique->get_pass(GL::Tag()).apply(renderer);
        outline_data.uniform("range", previous_line(next_segment, line) - 0.01f,
                             static_cast<float>(line));
        renderer.flush_shader_data();
        renderer.add_shader_data(outline_data);
        outline_mesh.draw(renderer);
        ++next_segment;
    } else if (line == walk.tail_start + 1) {
        draw(renderer, *fill_technique, fill_mesh);
    }
}

void GreetsContent::render_overlay(GL::Renderer &renderer)
{
    if (!controls_visible)
        return;
    GL::Renderer::Push push(renderer);
    // The overlay is painted over first, so polygons of an earlier range do not remain under the
    // new ones.
    clear_technique->get_pass(GL::Tag()).apply(renderer);
    overlay_mesh->draw(renderer);
    controls_technique->get_pass(GL::Tag()).apply(renderer);
    renderer.add_shader_data(controls_data);
    controls_mesh.draw(renderer);
}

} // namespace Qor::Show
