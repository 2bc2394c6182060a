#ifndef QOR_SHOW_TESTITEMS_H_
#define QOR_SHOW_TESTITEMS_H_

// Test data of the show's tests: the GL resource collection serving texts by name, a tiny
// font, the items of the code text, the screen and the stage, a content whose walk the test
// chooses, and the pixels of render targets.

#include "datafile/builtinsource.h"
#include "gl/fragmentshader.h"
#include "gl/framebuffer.h"
#include "gl/program.h"
#include "gl/rendertarget.h"
#include "gl/resources/resources.h"
#include "gl/testing/drawing.h"
#include "gl/testing/placedprogram.h"
#include "gl/testing/testshaders.h"
#include "gl/vertexshader.h"
#include "show/codecontent.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Show::Testing {

class Items : public GL::Resources {
public:
    Items() { add_source(source_); }

    // A file of that name: an item file, or a listing read raw.
    void add_text(const std::string &name, const std::string &text)
    {
        texts_.push_back(text);
        source_.add_object(name, texts_.back().data(), static_cast<unsigned>(text.size()));
    }

private:
    std::list<std::string> texts_;
    DataFile::BuiltinSource source_;
};

// Glyphs for the lower-case letters, "é" and the ideograph 0x4E00, each a unit square that
// advances one unit. The texture rectangle of glyph c starts at u = c, so that the first
// texture coordinate of a cell names its glyph.
inline std::string tiny_font()
{
    std::vector<unsigned> codes = {0xE9, 0x4E00};
    for (unsigned c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    std::string text;
    for (unsigned c : codes)
        text += "glyph " + std::to_string(c) + " { texcoords " + std::to_string(c) + " 0 " +
                std::to_string(c + 1) + " 1; };\n";
    return text;
}

// What the code text takes: the tiny font as "vga.font" and "code.tech", a technique with a
// program. Needs a GL context.
inline void add_code_text_items(Items &items)
{
    items.add_text("vga.font", tiny_font());
    items.add_text("code.tech", "pass \"\" { shader \"code\"; };");
    items.add<GL::Program>("code",
                           GL::Testing::placed_program(GL::Testing::constant_fragment()).release());
}

// What the screen takes: a quad over the whole target whose colour is the content picture's
// plus the overlay's. Needs a GL context.
inline void add_screen_items(Items &items)
{
    items.add_text("screen.mesh",
                   "vertices VERTEX3 TEXCOORD2 {\n"
                   "  texcoord 0 0; vertex -1 -1 0; texcoord 1 0; vertex 1 -1 0;\n"
                   "  texcoord 0 1; vertex -1 1 0; texcoord 1 1; vertex 1 1 0;\n"
                   "};\n"
                   "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n");
    items.add_text("screen.tech",
                   "pass \"\" { shader \"screen\"; uniforms { uniform \"overlay\" 1; }; };\n");
    auto program = std::make_unique<GL::Program>();
    program->attach_shader_owned(new GL::VertexShader(GL::Testing::vertex_source(
        "ATTRIBUTE vec4 vertex;\nATTRIBUTE vec2 texcoord;\nVARYING_OUT vec2 uv;\n"
        "void main() { uv = texcoord; gl_Position = vertex; }\n")));
    program->attach_shader_owned(new GL::FragmentShader(GL::Testing::fragment_source(
        "#if __VERSION__ >= 130\n#define texture2D texture\n#endif\n"
        "uniform sampler2D content, overlay;\nVARYING_IN vec2 uv;\n"
        "void main() { FRAG_COLOR = texture2D(content, uv) + texture2D(overlay, uv); }\n")));
    program->bind_attribute(GL::VERTEX3, "vertex");
    program->bind_attribute(GL::TEXCOORD2, "texcoord");
    program->link();
    items.add<GL::Program>("screen", program.release());
}

class CodeTextItems : public Items {
public:
    CodeTextItems() { add_code_text_items(*this); }
};

// With the screen's items and an empty listing "test.code".
class ScreenItems : public Items {
public:
    ScreenItems()
    {
        add_text("test.code", "");
        add_screen_items(*this);
    }
};

// What the code stage takes: the code text's and the screen's items, and the listing
// "test.code" of two lines.
class StageItems : public Items {
public:
    StageItems()
    {
        add_text("test.code", "ab\ncd\n");
        add_code_text_items(*this);
        add_screen_items(*this);
        add_text("code.pip", "pass \"\" \"scene\" { blend \"alpha\"; };\n"
                             "postprocessor \"fade\" { };\n");
    }
};

// Clears the target's colour to an opaque colour.
inline void fill(GL::RenderTarget &target, float r, float g, float b)
{
    glClearColor(r, g, b, 1);
    target.get_framebuffer().clear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

// A pixel of the target; binds again the framebuffer bound before.
inline GL::Testing::Rgb pixel(GL::RenderTarget &target, int x, int y)
{
    GL::Framebuffer *previous = GL::Framebuffer::current();
    target.get_framebuffer().bind();
    const GL::Testing::Rgb rgb = GL::Testing::read_pixel(x, y);
    previous->bind();
    return rgb;
}

// Records the steps it is asked to draw.
class TestContent : public CodeContent {
public:
    TestContent(DataFile::Collection &collection, const std::string &file_name,
                const Walk &values = Walk(), float text_scale = 1.0f)
        : CodeContent(collection, file_name, text_scale)
    {
        walk = values;
    }

    void render(GL::Renderer &, unsigned iteration, unsigned line) override
    {
        rendered.emplace_back(iteration, line);
    }

    std::vector<std::pair<unsigned, unsigned>> rendered;
};

} // namespace Qor::Show::Testing

#endif
