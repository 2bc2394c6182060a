#ifndef QOR_SHOW_CODECONTENT_H_
#define QOR_SHOW_CODECONTENT_H_

#include "core/noncopyable.h"

#include <string>

namespace Qor::DataFile {
class Collection;
}

namespace Qor::GL {
class Font;
class Matrix;
class Mesh;
class ProgramData;
class Renderer;
class Technique;
class VertexFormat;
} // namespace Qor::GL

namespace Qor::Show {

// A program listing and what it draws when it runs. The code stage walks through the listing
// like an executing program: the preamble line by line, then the loop body again and again,
// each iteration faster than the one before, then the tail. A derived content sets its walk in
// its constructor and draws each step into the screen's accumulating picture.
class CodeContent : private NonCopyable {
public:
    // The walk through the listing.
    struct Walk {
        // The last line of the preamble.
        unsigned preamble_end = 0;
        // The loop body's first line and its number of lines.
        unsigned loop_start = 10;
        unsigned loop_length = 2;
        unsigned iterations = 4294967295u;
        // The first line after the loop.
        unsigned tail_start = 20;
        // Beats of a step at iteration 0.
        float base_duration = 1.0f;
        // How much faster each iteration is than the one before.
        float speedup = 1.2f;
    };

    // Reads the listing from the collection: key_error naming where it was looked for when no
    // source has it, DataFile::data_error at the line of invalid UTF-8 or a tag that is no
    // integer.
    CodeContent(DataFile::Collection &collection, const std::string &file_name, float text_scale);
    virtual ~CodeContent();

    const std::string &get_code() const { return code; }
    float get_text_scale() const { return text_scale; }
    const Walk &get_walk() const { return walk; }

    // Moves to the next step: lines between the preamble and the loop and between the loop
    // body and the tail are skipped; after the tail the line keeps growing.
    virtual void advance(unsigned &iteration, unsigned &line) const;
    // Of the step just taken, in beats: base_duration / speedup ^ iteration. The stage rounds
    // it to its step grid.
    virtual float step_duration(unsigned iteration, unsigned line) const;
    // Once per step with the step's beat, and once per tick of a step segment with iteration
    // and line 0 and the current beat.
    virtual void prepare(unsigned iteration, unsigned line, float beat);
    // What the step adds to the picture, drawn in the screen's pixel coordinates.
    virtual void render(GL::Renderer &renderer, unsigned iteration, unsigned line) = 0;
    // The whole overlay picture, once per frame.
    virtual void render_overlay(GL::Renderer &renderer);

protected:
    // Texture coordinates and a position, two components each.
    static const GL::VertexFormat &text_format();
    // The glyphs of UTF-8 text, the first at the matrix, one font unit per unit; throws
    // StringCodec::invalid_sequence for invalid UTF-8.
    static void build_text(GL::Mesh &mesh, const GL::Font &font, const std::string &text,
                           const GL::Matrix &matrix);
    // The mesh through the technique's default pass, with the data after the pass's own.
    static void draw(GL::Renderer &renderer, const GL::Technique &technique, const GL::Mesh &mesh,
                     const GL::ProgramData *data = nullptr);

    std::string code;
    // Where the listing was read, as its errors name it.
    std::string listing_place;
    float text_scale;
    Walk walk;
};

} // namespace Qor::Show

#endif
