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
#include "gl/render/renderer.h"
#include "show/codecontent.h"
#include "show/screen.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Show::Testing {

using GL::Testing::Rgb;

inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb green{0, 255, 0};
inline constexpr Rgb blue{0, 0, 255};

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

// A program of placed vertices coloured by the uniform "color"; with range, only where the
// float of generic attribute 1 lies within the uniform "range" (x to y).
inline std::unique_ptr<GL::Program> colour_program(bool range)
{
    auto program = std::make_unique<GL::Program>();
    program->attach_shader_owned(new GL::VertexShader(GL::Testing::vertex_source(
        "ATTRIBUTE vec4 vertex;\nATTRIBUTE float key;\nVARYING_OUT float k;\n"
        "uniform mat4 projection_matrix, eye_obj_matrix;\n"
        "void main() { k = key; gl_Position = projection_matrix * eye_obj_matrix * vertex; }\n")));
    program->attach_shader_owned(new GL::FragmentShader(GL::Testing::fragment_source(
        std::string(range ? "#define RANGE\n" : "") +
        "uniform vec4 color;\nuniform vec2 range;\nVARYING_IN float k;\n"
        "void main() {\n"
        "#ifdef RANGE\n  if (k < range.x || k > range.y) discard;\n#endif\n"
        "  FRAG_COLOR = color;\n}\n")));
    program->bind_attribute(GL::VERTEX3, "vertex");
    program->bind_attribute(1u, "key");
    program->link();
    return program;
}

// A program for meshes in clip coordinates: it ignores the matrices.
inline std::unique_ptr<GL::Program> clip_program(const std::string &fragment)
{
    auto program = std::make_unique<GL::Program>();
    program->attach_shader_owned(new GL::VertexShader(GL::Testing::passthrough_vertex()));
    program->attach_shader_owned(new GL::FragmentShader(fragment));
    program->bind_attribute(GL::VERTEX3, "vertex");
    program->link();
    return program;
}

// A technique of the program named shader with the uniform "color".
inline std::string colour_technique(const std::string &shader, const std::string &color)
{
    return "pass \"\" { shader \"" + shader + "\"; uniforms { uniform \"color\" " + color +
           "; }; };\n";
}

// What the five contents take: their listings, one line each but the greetings' given, the
// tiny font with capitals as
// "vga.font", "effect2d.mesh" over the whole target in clip coordinates, and a technique of each
// name that fills with a colour of its own, those that draw lines of a listing ("lissajous.tech",
// "logo.tech", "logo_controls.tech") only within "range", and "page.mesh", a 20 pixel square
// around the origin. Needs a GL context.
class ContentItems : public Items {
public:
    explicit ContentItems(const std::string &greetings = "")
    {
        for (const char *name : {"hello", "lissajous", "pages", "fractal"})
            add_text(std::string(name) + ".code", std::string("`0`") + name + "\n");
        add_text("greets.code", greetings);
        std::string font = tiny_font();
        for (unsigned c = 'A'; c <= 'Z'; ++c)
            font += "glyph " + std::to_string(c) + " { texcoords 0 0 1 1; };\n";
        add_text("vga.font", font);
        add_screen_items(*this);
        add_text("effect2d.mesh", "vertices VERTEX2 {\n"
                                  "  vertex -1 -1; vertex 1 -1; vertex -1 1; vertex 1 1;\n"
                                  "};\n"
                                  "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n");
        add<GL::Program>("colour", colour_program(false).release());
        add<GL::Program>("range", colour_program(true).release());
        add<GL::Program>("overlay", clip_program(GL::Testing::fragment_source(
                                        "uniform vec4 color;\n"
                                        "void main() { FRAG_COLOR = color; }\n"))
                                        .release());
        add_text("text.tech", colour_technique("colour", white));
        add_text("white.tech", colour_technique("colour", white));
        add_text("black.tech", colour_technique("overlay", "0.0 0.0 0.0 1.0"));
        add_text("dim.tech", colour_technique("overlay", "0.0 0.0 0.5 1.0"));
        add_text("lissajous.tech", colour_technique("range", white));
        add_text("lissajous_overlay.tech", colour_technique("overlay", "0.0 0.0 1.0 1.0"));
        add_text("logo.tech", colour_technique("range", white));
        add_text("logo_controls.tech", colour_technique("range", "0.0 1.0 0.0 1.0"));
        add_text("page.mesh", "vertices VERTEX2 {\n"
                              "  vertex -10 -10; vertex 10 -10; vertex -10 10; vertex 10 10;\n"
                              "};\n"
                              "batch TRIANGLE_STRIP { indices 0 1 2 3; };\n");
        add_text("page.tech", colour_technique("colour", "0.0 1.0 0.0 1.0"));
        add_text("pages_bg.tech", colour_technique("overlay", "0.0 0.0 1.0 1.0"));
    }

    static constexpr const char *white = "1.0 1.0 1.0 1.0";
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

// The pixels of a rectangle of the target, row by row from the bottom; binds again the
// framebuffer bound before.
inline std::vector<GL::Testing::Rgb> pixels(GL::RenderTarget &target, int x, int y, int width,
                                            int height)
{
    GL::Framebuffer *previous = GL::Framebuffer::current();
    target.get_framebuffer().bind();
    std::vector<std::uint8_t> rgba(4 * static_cast<std::size_t>(width * height));
    glFinish();
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    previous->bind();
    std::vector<GL::Testing::Rgb> result;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        result.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
    return result;
}

// Whether any pixel of the 5 by 5 square around (x, y) has that colour.
inline bool near(GL::RenderTarget &target, int x, int y, const GL::Testing::Rgb &color)
{
    for (const GL::Testing::Rgb &p : pixels(target, x - 2, y - 2, 5, 5))
        if (p == color)
            return true;
    return false;
}

// The screen, both pictures black at first, drawing a content's steps in frames of its own.
class ContentScreen {
public:
    explicit ContentScreen(DataFile::Collection &collection)
        : screen(collection)
    {
        fill(screen.get_content_target(), 0, 0, 0);
        fill(screen.get_overlay_target(), 0, 0, 0);
    }

    // One frame with the content and these steps queued.
    void frame(CodeContent &content, const std::vector<std::pair<unsigned, unsigned>> &steps = {})
    {
        screen.set_content(content);
        for (const auto &[iteration, line] : steps)
            screen.queue_step(iteration, line);
        GL::Renderer renderer;
        screen.setup_frame(renderer);
    }

    GL::RenderTarget &content() { return screen.get_content_target(); }
    GL::RenderTarget &overlay() { return screen.get_overlay_target(); }

    Screen screen;
};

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
