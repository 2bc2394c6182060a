#ifndef QOR_SHOW_TESTITEMS_H_
#define QOR_SHOW_TESTITEMS_H_

// Test data of the show's tests: the GL resource collection serving texts by name, a tiny
// font and a content whose walk the test chooses.

#include "datafile/builtinsource.h"
#include "gl/program.h"
#include "gl/resources/resources.h"
#include "gl/testing/placedprogram.h"
#include "gl/testing/testshaders.h"
#include "show/codecontent.h"

#include <list>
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

// With what the code text takes: the tiny font as "vga.font" and "code.tech", a technique with
// a program. Needs a GL context.
class CodeTextItems : public Items {
public:
    CodeTextItems()
    {
        add_text("vga.font", tiny_font());
        add_text("code.tech", "pass \"\" { shader \"code\"; };");
        add<GL::Program>("code",
                         GL::Testing::placed_program(GL::Testing::constant_fragment()).release());
    }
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
