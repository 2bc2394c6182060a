#ifndef QOR_SHOW_LISSAJOUSCONTENT_H_
#define QOR_SHOW_LISSAJOUSCONTENT_H_

#include "gl/programdata.h"
#include "gl/render/mesh.h"
#include "linal/vector.h"
#include "show/codecontent.h"

#include <array>

namespace Qor::Show {

// A Lissajous figure drawn one segment per loop iteration, while the overlay marks the point
// reached with fading vertical and horizontal lines.
class LissajousContent : public CodeContent {
public:
    static constexpr unsigned curve_vertices = 211;
    static constexpr unsigned line_slots = 16;

    // The listing "lissajous.code", the techniques "lissajous.tech" and
    // "lissajous_overlay.tech" and the full-screen mesh "effect2d.mesh".
    explicit LissajousContent(DataFile::Collection &collection);
    ~LissajousContent() override;

    // Lines 10 and 11 mark the point of the next segment with a vertical and a horizontal line
    // in the ring of "lines"; every call sets "time".
    void prepare(unsigned iteration, unsigned line, float beat) override;
    // Line 2 marks the start; each iteration's line 12 adds the segment from vertex iteration.
    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override;
    void render_overlay(GL::Renderer &renderer) override;

    // Attribute 1 holds each vertex's curve parameter t.
    const GL::Mesh &get_curve_mesh() const { return curve_mesh; }
    // "screen_size", "time", "range" and "lines": 16 lines (a, b, c, beat) of a x + b y + c = 0.
    const GL::ProgramData &get_shader_data() const { return shdata; }

private:
    void upload_lines();

    const GL::Technique *curve_technique;
    const GL::Technique *overlay_technique;
    GL::Mesh curve_mesh;
    const GL::Mesh *overlay_mesh;
    std::array<LinAl::Vector4, line_slots> lines;
    unsigned line_count = 0;
    GL::ProgramData shdata;
};

} // namespace Qor::Show

#endif
