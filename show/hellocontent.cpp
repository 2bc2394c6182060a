/*
 * Prints two words over and over by drawing two ready-made meshes at a place computed from
 * iteration and line. Rendering stores nothing between calls, so each position depends on the
 * arguments alone.
 */
#include "show/hellocontent.h"

#include "datafile/collection.h"
#include "gl/matrix.h"
#include "gl/render/font.h"
#include "gl/render/renderer.h"
#include "gl/render/technique.h"
#include "show/screen.h"

namespace Qor::Show {

namespace {

// 22 rows of 16 pixels take 352 of the screen's 360.
constexpr unsigned rows = 22;
constexpr float column_width = 160;
constexpr float row_height = 16;

} // namespace

HelloContent::HelloContent(DataFile::Collection &collection)
    : CodeContent(collection, "hello.code", 1.0f)
    , text_technique(&GL::Technique::get_with_pass(collection, "text.tech"))
    , hello_mesh(text_format())
    , name_mesh(text_format())
{
    walk.preamble_end = 5;
    walk.loop_start = 10;
    walk.loop_length = 3;
    walk.speedup = 1.1f;
    const auto &font = collection.get<GL::Font>("vga.font");
    build_text(hello_mesh, font, "Hello", GL::Matrix());
    build_text(name_mesh, font, "Vornaki", GL::Matrix());
}

HelloContent::~HelloContent() = default;

float HelloContent::step_duration(unsigned iteration, unsigned line) const
{
    if (line > 0 && line < walk.loop_start)
        return 2.0f;
    return CodeContent::step_duration(iteration, line);
}

void HelloContent::render(GL::Renderer &renderer, unsigned iteration, unsigned line)
{
    if (line < walk.loop_start || line >= walk.loop_start + 2)
        return;
    const unsigned output_line = line + 2 * iteration - walk.loop_start;
    const auto column = static_cast<float>(output_line / rows);
    const auto row = static_cast<float>(output_line % rows);
    GL::Renderer::Push push(renderer);
    // The text is placed by its bottom edge, hence row + 1: row 0 sits at 360 - 16 = 344.
    renderer.set_matrix(
        GL::Matrix()
            .translate(LinAl::Vector3(column_width * column,
                                      static_cast<float>(Screen::height) - row_height * (row + 1), 0))
            .scale(LinAl::Vector3(row_height, row_height, row_height)));
    draw(renderer, *text_technique, line == walk.loop_start ? hello_mesh : name_mesh);
}

} // namespace Qor::Show
