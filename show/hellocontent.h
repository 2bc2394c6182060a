#ifndef QOR_SHOW_HELLOCONTENT_H_
#define QOR_SHOW_HELLOCONTENT_H_

#include "gl/render/mesh.h"
#include "show/codecontent.h"

namespace Qor::Show {

// The first program of the show, a loop that prints a greeting: its output lines fill the
// picture as terminal text, 22 rows of 16 pixels to a column of 160 pixels, column after column.
class HelloContent : public CodeContent {
public:
    // The listing "hello.code", the font "vga.font" and the technique "text.tech".
    explicit HelloContent(DataFile::Collection &collection);
    ~HelloContent() override;

    // The preamble's lines after line 0 last two beats.
    float step_duration(unsigned iteration, unsigned line) const override;
    // The loop's first line prints "Hello", its second the name; the third prints nothing.
    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override;

private:
    const GL::Technique *text_technique;
    GL::Mesh hello_mesh;
    GL::Mesh name_mesh;
};

} // namespace Qor::Show

#endif
