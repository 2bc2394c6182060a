#ifndef QOR_SHOW_GREETSCONTENT_H_
#define QOR_SHOW_GREETSCONTENT_H_

#include "gl/programdata.h"
#include "gl/render/mesh.h"
#include "show/codecontent.h"
#include "show/logopath.h"

#include <memory>
#include <vector>

namespace Qor::Show {

// The last program of the show, a small vector-graphics document: its <text> elements are the
// greetings, one drawn per preamble line, and its first <path> is the logo, whose outline is
// drawn segment by segment at the pace of its length, with the curves' control polygons in the
// overlay, and then filled. The listing's line tags in the path data tie every segment to the
// line that draws it; they must increase along the path.
class GreetsContent : public CodeContent {
public:
    // The listing "greets.code", the font "vga.font", the mesh "effect2d.mesh" and the
    // techniques "text.tech", "logo.tech", "logo_controls.tech", "white.tech", "black.tech"
    // and "dim.tech". Throws DataFile::data_error naming the listing, the line and the column
    // for a malformed number or line tag in the path, a number or point of it beyond the range
    // of float, or a text position beyond it.
    explicit GreetsContent(DataFile::Collection &collection);
    ~GreetsContent() override;

    // A loop line lasts its share of the next segment's length, 100 pixels per beat, split
    // over the lines up to that segment's; other lines last base_duration.
    float step_duration(unsigned iteration, unsigned line) const override;
    // Shows the control polygons from the drawn outline on to the line.
    void prepare(unsigned iteration, unsigned line, float beat) override;
    // Line 1 dims the picture; lines 2 to 9 draw a greeting each; a segment's line draws the
    // outline up to it; line 100 fills the logo.
    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override;
    void render_overlay(GL::Renderer &renderer) override;

    const std::vector<std::unique_ptr<GL::Mesh>> &get_text_meshes() const { return text_meshes; }
    const std::vector<LogoPath::Segment> &get_segments() const { return segments; }
    // The segment drawn next.
    std::size_t get_next_segment() const { return next_segment; }
    // "range" of the outline and of the control polygons: the listing lines drawn.
    const GL::ProgramData &get_outline_data() const { return outline_data; }
    const GL::ProgramData &get_controls_data() const { return controls_data; }
    bool are_controls_visible() const { return controls_visible; }

private:
    void build_logo_texts(const GL::Font &font);
    void build_path_meshes(const LogoPath &path);
    // The first segment from next_segment on, other than the very first, for which the test
    // of its line holds; segments.size() for none.
    template <typename Test>
    std::size_t find_segment(Test test) const;
    // The line of the segment before i, or fallback for the very first.
    float previous_line(std::size_t i, unsigned fallback) const;

    std::vector<std::unique_ptr<GL::Mesh>> text_meshes;
    const GL::Technique *text_technique;
    GL::Mesh outline_mesh;
    GL::Mesh controls_mesh;
    GL::Mesh fill_mesh;
    const GL::Technique *logo_technique;
    const GL::Technique *controls_technique;
    const GL::Technique *fill_technique;
    std::vector<LogoPath::Segment> segments;
    std::size_t next_segment = 0;
    GL::ProgramData outline_data;
    GL::ProgramData controls_data;
    bool controls_visible = false;
    const GL::Mesh *overlay_mesh;
    const GL::Technique *clear_technique;
    const GL::Technique *dim_technique;
};

} // namespace Qor::Show

#endif
