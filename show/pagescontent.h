#ifndef QOR_SHOW_PAGESCONTENT_H_
#define QOR_SHOW_PAGESCONTENT_H_

#include "gl/programdata.h"
#include "gl/render/mesh.h"
#include "linal/vector.h"
#include "show/codecontent.h"

#include <random>

namespace Qor::Show {

class LissajousContent;

// A program that lays out pages: each loop iteration throws a page at a random place and angle
// under a trembling two-part title, in the overlay, while the content picture continues the
// Lissajous figure. It steps as fast as the code stage allows.
class PagesContent : public CodeContent {
public:
    // The listing "pages.code", the font "vga.font", the meshes "page.mesh" and
    // "effect2d.mesh", the techniques "page.tech", "text.tech" and "pages_bg.tech". Draws
    // the figure through lissajous (not owned) with the iteration moved on by the offset.
    PagesContent(DataFile::Collection &collection, LissajousContent &lissajous,
                 unsigned iteration_offset);
    ~PagesContent() override;

    // Line 10 throws the next page.
    void prepare(unsigned iteration, unsigned line, float beat) override;
    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override;
    // The background, the page and the title, shaking anew every frame.
    void render_overlay(GL::Renderer &renderer) override;

    unsigned get_page_count() const { return page_count; }
    const LinAl::Vector3 &get_page_position() const { return page_position; }
    // In radians.
    float get_page_angle() const { return page_angle; }
    // "shape" and "tex_layer" of the background and the page.
    const GL::ProgramData &get_shader_data() const { return shdata; }

private:
    // centre ± spread, from the next number of the generator.
    float around(float centre, float spread);
    // A text shaking around its place: 20 pixels, 10 degrees and a scale of 50 ± 10.
    void draw_shaking(GL::Renderer &renderer, const GL::Mesh &mesh, float x, float y,
                      float degrees);

    LissajousContent *lissajous_content;
    unsigned iteration_offset;
    const GL::Mesh *page_mesh;
    const GL::Technique *page_technique;
    GL::Mesh title_mesh;
    GL::Mesh subtitle_mesh;
    const GL::Technique *text_technique;
    const GL::Mesh *overlay_mesh;
    const GL::Technique *background_technique;
    unsigned page_count = 0;
    LinAl::Vector3 page_position;
    float page_angle = 0;
    GL::ProgramData shdata;
    std::minstd_rand random;
};

} // namespace Qor::Show

#endif
