/*
 * Loads and checks a program listing, and supplies the default walk through it and the drawing
 * helpers for derived contents. The constructor reads the whole file and refuses bad text at once.
 * Afterwards advance and step_duration work only from the walk's values and the caller's iteration
 * and line, so the position is kept by the caller and not here.
 */
#include "show/codecontent.h"

#include "datafile/collection.h"
#include "gl/matrix.h"
#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/vertexformat.h"
#include "io/seekable.h"
#include "show/codetext.h"
#include "stringcodec/utf8.h"

#include <cmath>
#include <utility>

namespace Qor::Show {

CodeContent::CodeContent(DataFile::Collection &collection, const std::string &file_name,
                         float scale)
    : text_scale(scale)
{
    DataFile::Collection::RawFile file = collection.open_file(file_name);
    listing_place = std::move(file.place);
    char chunk[16384];
    // Ends on a read of nothing, as for an empty file, or on the stream's reported end, whichever
    // comes first.
    while (const unsigned n = file.stream->read(chunk, sizeof chunk)) {
        code.append(chunk, n);
        if (file.stream->eof())
            break;
    }
    // Found now rather than when the stage shows the listing, minutes into the show.
    CodeText::check_text(code, listing_place);
}

CodeContent::~CodeContent() = default;

void CodeContent::advance(unsigned &iteration, unsigned &line) const
{
    ++line;
    if (line < walk.loop_start && line > walk.preamble_end) {
        line = walk.loop_start;
    } else if (line >= walk.loop_start + walk.loop_length) {
        // Not written as iterations - 1, which would wrap around for 0 iterations; 0 runs the body
        // once, just as 1 does.
        if (iteration + 1 < walk.iterations) {
            ++iteration;
            line = walk.loop_start;
        } else if (line < walk.tail_start) {
            line = walk.tail_start;
        }
    }
}

float CodeContent::step_duration(unsigned iteration, unsigned) const
{
    // With speedup 1.2, iteration 4 lasts base_duration / 2.0736. A power too large for a double
    // is infinite and gives a duration of 0.
    return static_cast<float>(static_cast<double>(walk.base_duration) /
                              std::pow(static_cast<double>(walk.speedup), iteration));
}

void CodeContent::prepare(unsigned, unsigned, float) {}

void CodeContent::render_overlay(GL::Renderer &) {}

const GL::VertexFormat &CodeContent::text_format()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const GL::VertexFormat format = (GL::TEXCOORD2, GL::VERTEX2);
    return format;
}

void CodeContent::build_text(GL::Mesh &mesh, const GL::Font &font, const std::string &text,
                             const GL::Matrix &matrix)
{
    StringCodec::Utf8::Decoder decoder;
    GL::MeshBuilder builder(mesh);
    builder.matrix = matrix;
    font.build_string(text, decoder, builder);
}

void CodeContent::draw(GL::Renderer &renderer, const GL::Technique &technique,
                       const GL::Mesh &mesh, const GL::ProgramData *data)
{
    // Has to be a named object: a temporary would end before the pass is applied and the mesh
    // drawn.
    GL::Renderer::Push push(renderer);
    technique.get_pass(GL::Tag()).apply(renderer);
    if (data)
        renderer.add_shader_data(*data);
    mesh.draw(renderer);
}

} // namespace Qor::Show
