// The contents' data in data/ as the show reads it: listings, techniques, meshes, page images
// and the listing's animations through the show's collection, the greetings' logo outline, and
// the sequence loaded with every name the show defines, against the music it is timed to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "al/sounddecoder.h"
#include "datafile/builtinsource.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/resources.h"
#include "demoscene/sequencer.h"
#include "demoscene/testdatadir.h"
#include "demoscene/testeffects.h"
#include "gl/animation/animation.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/framebuffer.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/renderpass.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/render/texturing.h"
#include "gl/rendertarget.h"
#include "gl/testing/loadtext.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "io/file_not_found.h"
#include "io/seekable.h"
#include "show/codestage.h"
#include "show/codetext.h"
#include "show/fractalcontent.h"
#include "show/greetscontent.h"
#include "show/hellocontent.h"
#include "show/lissajouscontent.h"
#include "show/pagescontent.h"
#include "show/screen.h"
#include "stringcodec/utf8.h"
#include "strings/regex.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Show {
namespace {

namespace stdfs = std::filesystem;

const std::string data_dir = QOR_SOURCE_DIR "/data";

// The show's collection over the repository's "data", with its "pages" as the show adds them.
class ShowData : public testing::Test {
protected:
    ShowData()
    {
        // The stage's pipeline file uses them.
        DemoScene::Test::register_effects();
        resources_->add_directory("pages");
    }

    // A file read raw, as the contents read their listings and the show its sequence.
    std::string read_data(const std::string &name)
    {
        const std::unique_ptr<IO::Seekable> io(resources_->open_raw(name));
        if (!io)
            throw IO::file_not_found(name);
        std::string text;
        char chunk[4096];
        while (const unsigned n = io->read(chunk, sizeof chunk))
            text.append(chunk, n);
        return text;
    }

    const GL::Program &program_of(const std::string &technique)
    {
        const GL::Technique &tech = resources_->get<GL::Technique>(technique);
        EXPECT_TRUE(tech.has_pass(GL::Tag())) << technique;
        const GL::Program *program = tech.get_pass(GL::Tag()).get_shader_program();
        EXPECT_NE(program, nullptr) << technique;
        return *program;
    }

    DemoScene::Test::DataDirResources data_;
    DemoScene::Resources *const resources_ = &data_.get();
};

bool has_uniform(const GL::Program &program, const std::string &name)
{
    return program.get_uniform_location(name) >= 0 || program.get_uniforms().contains(name) ||
           program.get_uniforms().contains(name + "[0]");
}

struct TechniqueCase {
    const char *name;
    // What the content sets in its own shader data, or what the mesh it draws carries.
    std::vector<std::string> uniforms;
    bool strip;
};

// The contents draw these techniques with the uniforms they set themselves; a name the shader
// does not have would leave its effect still without an error.
TEST_F(ShowData, ContentTechniquesTakeWhatTheirContentsSet)
{
    const TechniqueCase cases[] = {
        {"lissajous.tech", {"range"}, true},
        {"lissajous_overlay.tech", {"lines", "time", "screen_size"}, false},
        {"pages_bg.tech", {"shape"}, false},
        {"page.tech", {"tex_layer", "pages"}, false},
        {"fractal_init.tech", {"scale", "offset", "real_only"}, false},
        {"fractal_iter.tech", {"previous", "scale", "offset", "real_only", "out_value"}, false},
        {"fractal_out.tech", {"picture"}, false},
        {"fractal_overlay.tech", {"sweep", "time", "screen_size"}, false},
        {"logo.tech", {"range"}, true},
        {"logo_controls.tech", {"range"}, true},
        {"white.tech", {"fill_color"}, false},
        {"black.tech", {"fill_color"}, false},
        {"dim.tech", {"fill_color"}, false},
    };
    for (const TechniqueCase &c : cases) {
        SCOPED_TRACE(c.name);
        const GL::Program &program = program_of(c.name);
        ASSERT_TRUE(program.is_linked());
        for (const std::string &uniform : c.uniforms)
            EXPECT_TRUE(has_uniform(program, uniform)) << uniform;
        // The curves' strips carry their parameter in generic attribute 1.
        if (c.strip) {
            EXPECT_EQ(program.get_attribute_location("strip_param"), 1);
        }
    }

    // The fractal content attaches its float picture to unit 0 of a copy of this texturing.
    const GL::Technique &fractal_out = resources_->get<GL::Technique>("fractal_out.tech");
    const GL::RenderPass &out = fractal_out.get_pass(GL::Tag());
    ASSERT_NE(out.get_texturing(), nullptr);
    EXPECT_EQ(out.get_texture_index("picture"), 0);

    // The pages, one layer each, from the "pages" directory.
    const auto &pages = resources_->get<GL::Texture2DArray>("pages.tex2da");
    EXPECT_EQ(pages.get_depth(), 8u);
    EXPECT_EQ(out.get_texturing()->get_attached_texture(0), nullptr);
    const GL::Technique &page = resources_->get<GL::Technique>("page.tech");
    EXPECT_EQ(page.get_pass(GL::Tag()).get_texturing()->get_attached_texture(0), &pages);
    EXPECT_EQ(resources_->get<GL::Mesh>("page.mesh").get_n_batches(), 1u);
}

// The listing's animations, played on the stage's code text by "animate". The code text's
// shader has their uniforms; all but the show's last end with the listing at rest, since the
// text keeps the values an animation leaves.
TEST_F(ShowData, ListingAnimationsStartAtZeroAndComeToRest)
{
    const GL::Program &code = program_of("code.tech");
    const std::map<std::string, std::vector<float>> rest = {
        {"glyph_scale", {1}}, {"spread", {1}}, {"tint", {1, 1, 1, 1}}};
    unsigned animations = 0;
    for (const auto &entry : stdfs::directory_iterator(data_dir)) {
        if (entry.path().extension() != ".anim")
            continue;
        ++animations;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const GL::Animation &animation = resources_->get<GL::Animation>(name);
        EXPECT_EQ(animation.get_armature(), nullptr);
        EXPECT_FALSE(animation.is_looping());
        ASSERT_FALSE(animation.get_keyframes().empty());
        EXPECT_EQ(animation.get_keyframes().front().time, Time::zero);
        EXPECT_GT(animation.get_duration(), Time::zero);
        ASSERT_GT(animation.get_n_uniforms(), 0u);

        GL::Animation::Iterator end(animation);
        end += animation.get_duration() + Time::sec;
        for (unsigned i = 0; i < animation.get_n_uniforms(); ++i) {
            const std::string &uniform = animation.get_uniform_name(i);
            EXPECT_TRUE(has_uniform(code, uniform)) << uniform;
            if (name == "code_outro.anim")
                continue;
            const GL::KeyFrame::AnimatedUniform value = end.get_uniform(i);
            if (uniform == "ripple") {
                EXPECT_NEAR(value.values[0], 0, 1e-4) << "ripple amplitude";
            } else {
                ASSERT_TRUE(rest.contains(uniform)) << uniform;
                const std::vector<float> &expected = rest.at(uniform);
                ASSERT_EQ(value.size, expected.size()) << uniform;
                for (unsigned k = 0; k < value.size; ++k)
                    EXPECT_NEAR(value.values[k], expected[k], 1e-4) << uniform << " " << k;
            }
        }
    }
    EXPECT_EQ(animations, 4u);
}

// Line tags between backticks, in order of appearance, and the glyph cells the code text makes
// of the listing: every character but line feeds and tags.
struct Listing {
    std::set<unsigned> tags;
    std::vector<GL::Font::unichar> cells;
};

Listing read_listing(const std::string &text)
{
    Listing listing;
    StringCodec::Utf8::Decoder decoder;
    bool in_tag = false;
    std::string tag;
    for (auto i = text.cbegin(); i != text.cend();) {
        const GL::Font::unichar c = decoder.decode_char(text, i);
        if (c == '`') {
            if (in_tag)
                listing.tags.insert(static_cast<unsigned>(std::stoul(tag)));
            tag.clear();
            in_tag = !in_tag;
        } else if (in_tag) {
            tag += static_cast<char>(c);
        } else if (c != '\n') {
            listing.cells.push_back(c);
        }
    }
    return listing;
}

std::set<unsigned> tag_range(unsigned first, unsigned last)
{
    std::set<unsigned> tags;
    for (unsigned t = first; t <= last; ++t)
        tags.insert(t);
    return tags;
}

std::set<unsigned> operator+(std::set<unsigned> a, const std::set<unsigned> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Each walk highlights and draws by these lines; every character needs a glyph of the font.
TEST_F(ShowData, ListingsCarryTheTagsTheirWalksNeed)
{
    const struct {
        const char *name;
        std::set<unsigned> tags;
    } cases[] = {
        {"hello.code", tag_range(0, 5) + tag_range(10, 12)},
        {"lissajous.code", tag_range(0, 3) + tag_range(10, 13) + tag_range(20, 20)},
        {"pages.code", tag_range(0, 0) + tag_range(10, 13)},
        {"fractal.code", tag_range(0, 6) + tag_range(10, 17) + tag_range(20, 20)},
        {"greets.code", tag_range(0, 9) + tag_range(20, 100)},
    };
    const GL::Font &font = resources_->get<GL::Font>("vga.font");
    std::map<std::string, Listing> listings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Listing listing = read_listing(read_data(c.name));
        EXPECT_EQ(listing.tags, c.tags);
        for (GL::Font::unichar ch : listing.cells)
            EXPECT_TRUE(font.get_glyphs().contains(ch)) << "code point " << ch;
        listings[c.name] = listing;
    }

    // "corrupt" garbles cells 94 to 117 of the hello listing; "corrupt2" reveals the pages
    // listing over the Lissajous one, character by character (tags and all), and the pages
    // listing holds no tabs, which the reveal would count apart from the code text.
    EXPECT_GE(listings["hello.code"].cells.size(), 118u);
    const std::string pages = read_data("pages.code");
    EXPECT_EQ(pages.find('\t'), std::string::npos);
    EXPECT_GE(listings["lissajous.code"].cells.size(),
              pages.size() -
                  static_cast<std::size_t>(std::count(pages.begin(), pages.end(), '\n')));
}

using Point = std::array<double, 2>;

// The greetings' path data read by the rules of the greetings content: markers set the listing
// line, "M", "H", "V" and "C" (upper case absolute) draw one segment per point or curve, "z"
// draws back to the first point. The points are those the content fills.
struct Outline {
    std::vector<unsigned> segment_lines;
    std::vector<Point> points;
    Point start{};
    Point last{};
    bool closed = false;
};

Point cubic(const Point &p0, const Point &c1, const Point &c2, const Point &p3, double t)
{
    const double u = 1 - t;
    Point p;
    for (int k = 0; k < 2; ++k)
        p[k] =
            u * u * u * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t * t * t * p3[k];
    return p;
}

Outline trace(const std::string &data)
{
    Outline outline;
    char command = 0;
    std::string token;
    bool in_marker = false, start_set = false;
    unsigned line = 0;
    double pending_x = 0;
    Point current{0, 0};
    std::vector<Point> controls;
    const auto record = [&](const Point &p) {
        outline.segment_lines.push_back(line);
        outline.points.push_back(p);
        current = p;
    };
    for (char ch : data) {
        if (ch == '`') {
            if (in_marker)
                line = static_cast<unsigned>(std::stoul(token));
            token.clear();
            in_marker = !in_marker;
        } else if (in_marker) {
            token += ch;
        } else if (std::isalpha(static_cast<unsigned char>(ch))) {
            token.clear();
            pending_x = 0;
            command = ch;
            if (ch == 'z' || ch == 'Z') {
                outline.segment_lines.push_back(line);
                outline.closed = true;
            } else if (std::string("MHVC").find(ch) == std::string::npos) {
                ADD_FAILURE() << "command " << ch;
            }
        } else if (ch == ',') {
            pending_x = std::stod(token);
            token.clear();
        } else if (std::isspace(static_cast<unsigned char>(ch))) {
            if (token.empty())
                continue;
            const double v = std::stod(token);
            token.clear();
            if (command == 'M')
                record({pending_x, v});
            else if (command == 'H')
                record({v, current[1]});
            else if (command == 'V')
                record({current[0], v});
            else if (command == 'C' && (controls.push_back({pending_x, v}), controls.size() == 3)) {
                const Point from = current;
                for (int i = 1; i <= 16; ++i) {
                    outline.points.push_back(
                        cubic(from, controls[0], controls[1], controls[2], i / 16.0));
                }
                outline.segment_lines.push_back(line);
                current = controls[2];
                controls.clear();
            }
            if (!start_set) {
                outline.start = current;
                start_set = true;
            }
        } else {
            token += ch;
        }
    }
    outline.last = current;
    return outline;
}

double cross(const Point &o, const Point &a, const Point &b)
{
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Whether two edges cross or touch; edges on one line only where their extents meet.
bool edges_touch(const Point &p1, const Point &p2, const Point &q1, const Point &q2)
{
    const double d1 = cross(p1, p2, q1), d2 = cross(p1, p2, q2);
    const double d3 = cross(q1, q2, p1), d4 = cross(q1, q2, p2);
    if (d1 == 0 && d2 == 0) {
        for (int k = 0; k < 2; ++k) {
            if (std::max(p1[k], p2[k]) < std::min(q1[k], q2[k]) ||
                std::max(q1[k], q2[k]) < std::min(p1[k], p2[k]))
                return false;
        }
        return true;
    }
    return d1 * d2 <= 0 && d3 * d4 <= 0;
}

// The content finds the path between <path d=" and the next double quote; its ear clipper fills
// one simple outline whose convex corners turn counter-clockwise as seen in the document (y
// down), that is with a negative signed area there.
TEST_F(ShowData, GreetingsLogoIsOneSimpleOutlineOfOneSegmentPerLine)
{
    const std::string listing = read_data("greets.code");
    const std::string opening = "<path d=\"";
    const std::size_t begin = listing.find(opening);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = listing.find('"', begin + opening.size());
    ASSERT_NE(end, std::string::npos);
    const std::string data = listing.substr(begin + opening.size(), end - begin - opening.size());

    // Numbers end at white space or a comma (one ended by a letter, a marker or the quote
    // would be dropped) and carry no exponent.
    std::string numbers;
    bool in_marker = false;
    for (char ch : data) {
        if (ch == '`')
            in_marker = !in_marker;
        numbers += in_marker || ch == '`' ? '|' : ch;
    }
    EXPECT_TRUE(Regex("[0-9.][^0-9., \n]").match(numbers).empty()) << numbers;

    const Outline outline = trace(data);
    std::vector<unsigned> lines;
    for (unsigned line = 20; line <= 98; ++line)
        lines.push_back(line);
    EXPECT_EQ(outline.segment_lines, lines);
    EXPECT_TRUE(outline.closed);
    EXPECT_NE(outline.last, outline.start) << "closed by z, not by repeating the first point";

    const std::vector<Point> &p = outline.points;
    const std::size_t n = p.size();
    ASSERT_GT(n, 3u);
    double area = 0;
    for (std::size_t i = 0; i < n; ++i)
        area += p[i][0] * p[(i + 1) % n][1] - p[(i + 1) % n][0] * p[i][1];
    EXPECT_LT(area, 0);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GE(p[i][0], 0);
        EXPECT_LE(p[i][0], 640);
        EXPECT_GE(p[i][1], 0);
        EXPECT_LE(p[i][1], 360);
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            EXPECT_FALSE(edges_touch(p[i], p[i + 1], p[j], p[(j + 1) % n]))
                << "edges " << i << " and " << j;
        }
    }
}

// Lines 2 to 9 each hold one greeting the content finds, inside the 640 x 360 document at 32
// pixels per font unit.
TEST_F(ShowData, GreetingsStandInsideTheDocument)
{
    const GL::Font &font = resources_->get<GL::Font>("vga.font");
    const Regex text_element("<text x=\"([0-9]+)\" y=\"([0-9]+)\">([^<]+)</text>");
    std::istringstream listing(read_data("greets.code"));
    unsigned greetings = 0;
    for (std::string line; std::getline(listing, line);) {
        const RegMatch match = text_element.match(line);
        if (match.empty())
            continue;
        SCOPED_TRACE(line);
        ++greetings;
        EXPECT_EQ(line.rfind("`" + std::to_string(greetings + 1) + "`", 0), 0u);
        StringCodec::Utf8::Decoder decoder;
        const float width = font.get_string_width(match.group(3).str, decoder) * 32;
        EXPECT_LE(std::stof(match.group(1).str) + width, 640);
        EXPECT_LE(std::stof(match.group(2).str), 360);
        EXPECT_GE(std::stof(match.group(2).str), 32);
    }
    EXPECT_EQ(greetings, 8u);
}

// Each technique the show draws, replaced by one without the default pass, is refused with its
// name where the show takes it as it starts, not when it is first drawn minutes into the show.
TEST(ShowTechniques, WithoutTheDrawnPassAreRefusedWhereTaken)
{
    using Taker = std::function<void(DataFile::Collection &)>;
    const Taker code_text = [](DataFile::Collection &c) { CodeText text(c); };
    const Taker screen = [](DataFile::Collection &c) { Screen taker(c); };
    const Taker hello = [](DataFile::Collection &c) { HelloContent taker(c); };
    const Taker lissajous = [](DataFile::Collection &c) { LissajousContent taker(c); };
    const Taker pages = [](DataFile::Collection &c) {
        LissajousContent figure(c);
        PagesContent taker(c, figure, 0);
    };
    const Taker fractal = [](DataFile::Collection &c) { FractalContent taker(c); };
    const Taker greets = [](DataFile::Collection &c) { GreetsContent taker(c); };
    const std::vector<std::pair<std::string, Taker>> cases = {
        {"code.tech", code_text},
        {"screen.tech", screen},
        {"text.tech", hello},
        {"lissajous.tech", lissajous},
        {"lissajous_overlay.tech", lissajous},
        {"page.tech", pages},
        {"pages_bg.tech", pages},
        {"fractal_init.tech", fractal},
        {"fractal_iter.tech", fractal},
        {"fractal_out.tech", fractal},
        {"fractal_overlay.tech", fractal},
        {"logo.tech", greets},
        {"logo_controls.tech", greets},
        {"white.tech", greets},
        {"black.tech", greets},
        {"dim.tech", greets},
    };
    for (const auto &[name, take] : cases) {
        SCOPED_TRACE(name);
        DataFile::BuiltinSource replaced;
        replaced.add_object(name, "pass \"glow\" { };");
        DataFile::DirectorySource data;
        data.add_directory(data_dir, false);
        data.add_directory(data_dir + "/pages", false);
        DemoScene::Resources resources;
        resources.add_source(replaced);
        resources.add_source(data);
        // A lambda may not name a structured binding under clang++ 14: it takes a reference.
        const auto take_resources = [&, &take = take] { take(resources); };
        EXPECT_THAT(take_resources,
                    testing::ThrowsMessage<DataFile::data_error>(
                        testing::StrEq(name + ": Qor::key_error (Qor::GL::Tag(\"\"))")));
    }
}

// The contents draw into the screen's 640 x 360 pictures through its camera, origin bottom
// left, one unit a pixel.
class ContentPictures : public ShowData {
protected:
    static constexpr unsigned width = 640;
    static constexpr unsigned height = 360;

    ContentPictures()
    {
        camera_.set_orthographic(float(width), float(height));
        camera_.set_frustum_axis(1, 1);
        camera_.set_depth_clip(-10, 10);
    }

    void SetUp() override
    {
        if (!GL::EXT_framebuffer_object)
            GTEST_SKIP() << "no framebuffer objects";
    }

    void TearDown() override
    {
        GL::Program::unbind();
        GL::Framebuffer::unbind();
    }

    // The mesh drawn with the technique's pass and the content's shader data into the target,
    // cleared first to transparent red; texture is the renderer's single texture when given.
    void draw(GL::RenderTarget &target, const std::string &technique, const GL::Mesh &mesh,
              const GL::ProgramData *data, const GL::Texture *texture = nullptr)
    {
        target.get_framebuffer().bind();
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        const GL::Technique &tech = resources_->get<GL::Technique>(technique);
        GL::Renderer renderer(&camera_);
        tech.get_pass(GL::Tag()).apply(renderer);
        if (texture)
            renderer.set_texture(texture);
        if (data)
            renderer.add_shader_data(*data);
        mesh.draw(renderer);
    }

    // Red, green, blue and alpha of a pixel of the framebuffer bound.
    static std::array<float, 4> read(int x, int y)
    {
        std::array<float, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
        return rgba;
    }

    const GL::Mesh &picture_rectangle() { return resources_->get<GL::Mesh>("effect2d.mesh"); }

    GL::Camera camera_;
};

// A strip of three points along y = 100.5, its parameter 0, 1 and 2 (the Lissajous curve's
// parameter, or the listing lines of the logo's segments).
TEST_F(ContentPictures, StripsDrawTheStretchTheirRangeSelects)
{
    GL::Mesh strip((GL::VertexFormat(GL::ATTRIB1), 1u, GL::VERTEX2));
    {
        GL::MeshBuilder builder(strip);
        builder.begin(GL::LINE_STRIP);
        for (int i = 0; i < 3; ++i) {
            builder.attrib(1, float(i));
            builder.vertex(40.0f + 280.0f * float(i), 100.5f);
        }
        builder.end();
    }
    GL::RenderTarget target(width, height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA8));
    const struct {
        const char *technique;
        bool with_range;
        bool first_half, second_half;
    } cases[] = {
        {"lissajous.tech", false, false, false},
        {"lissajous.tech", true, false, true},
        {"logo.tech", true, false, true},
        {"logo_controls.tech", true, false, true},
    };
    GL::ProgramData range;
    range.uniform("range", 0.99f, 2.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.technique) + (c.with_range ? " (0.99, 2)" : " at rest"));
        draw(target, c.technique, strip, c.with_range ? &range : nullptr);
        // Drawn pixels are opaque in the line's colour; the rest keeps the clear colour.
        EXPECT_EQ(read(180, 100)[3] == 1, c.first_half);
        EXPECT_EQ(read(460, 100)[3] == 1, c.second_half);
    }
}

// The float picture holds (re z, im z, escape iteration or -1); c spans re -2.75 to 1.25 and
// im -1.125 to 1.125 over the picture.
TEST_F(ContentPictures, FractalPassesStepZTimesZPlusC)
{
    const GL::RenderTargetFormat float_picture =
        (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGB32F);
    GL::RenderTarget first(width, height, float_picture);
    GL::RenderTarget second(width, height, float_picture);
    const auto c_at = [](int x, int y) {
        return std::array<double, 2>{(x + 0.5) / width * 4 - 2.75,
                                     (y + 0.5) / height * 2.25 - 1.125};
    };
    // Inside the set, escaping at the first step, and outside the set but not yet escaped.
    const int pixels[][2] = {{280, 180}, {620, 300}, {488, 276}};

    GL::ProgramData data;
    data.uniform("real_only", 0);
    draw(first, "fractal_init.tech", picture_rectangle(), &data);
    for (const auto &p : pixels) {
        const auto z = read(p[0], p[1]);
        const auto c = c_at(p[0], p[1]);
        EXPECT_NEAR(z[0], c[0], 1e-4);
        EXPECT_NEAR(z[1], c[1], 1e-4);
        EXPECT_EQ(z[2], -1);
    }

    const struct {
        int real_only;
        float out_value;
    } steps[] = {{1, -1}, {0, -1}, {0, 7}};
    for (const auto &step : steps) {
        SCOPED_TRACE("real_only " + std::to_string(step.real_only) + ", out_value " +
                     std::to_string(step.out_value));
        data.uniform("real_only", step.real_only);
        data.uniform("out_value", step.out_value);
        draw(second, "fractal_iter.tech", picture_rectangle(), &data,
             &first.get_target_texture(GL::OUTPUT_COLOR));
        for (const auto &p : pixels) {
            const auto z = read(p[0], p[1]);
            const auto c = c_at(p[0], p[1]);
            const double re = c[0] * c[0] - c[1] * c[1] + c[0];
            const double im = step.real_only ? c[1] : 2 * c[0] * c[1] + c[1];
            EXPECT_NEAR(z[0], re, 1e-3) << p[0] << " " << p[1];
            EXPECT_NEAR(z[1], im, 1e-3) << p[0] << " " << p[1];
            const bool escapes = step.out_value >= 0 && re * re + im * im > 4;
            EXPECT_EQ(z[2], escapes ? step.out_value : -1) << p[0] << " " << p[1];
        }
    }
}

// A content's overlay covers the content picture by its alpha: at rest it shows nothing (but
// the Lissajous scope's faint graticule), and "black" clears it.
TEST_F(ContentPictures, OverlaysCoverOnlyWhatTheyShow)
{
    GL::RenderTarget target(width, height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA8));
    for (const char *technique : {"black.tech", "fractal_overlay.tech", "lissajous_overlay.tech"}) {
        SCOPED_TRACE(technique);
        draw(target, technique, picture_rectangle(), nullptr);
        EXPECT_EQ(read(300, 200)[3], 0);
    }

    // A vertical line through x = 320 drawn at the beat shown, and one drawn long ago.
    GL::ProgramData data;
    const float lines[16 * 4] = {1, 0, -320, 10, 0, 1, -100, 2};
    data.uniform4_array("lines", 16, lines);
    data.uniform("time", 10.0f);
    data.uniform("screen_size", float(width), float(height));
    draw(target, "lissajous_overlay.tech", picture_rectangle(), &data);
    EXPECT_GT(read(320, 200)[3], 0.9f);
    EXPECT_EQ(read(300, 200)[3], 0);
    EXPECT_LT(read(200, 100)[3], 0.05f);
}

// An action of the show that logs when it runs.
struct Ran {
    std::string name;
    float start;
    float end;
};

class Logged : public DemoScene::Action {
public:
    Logged(std::string name, std::vector<Ran> &log)
        : name(std::move(name))
        , log(&log)
    {}

    void validate() const override {}
    void start(float beat, float duration) override
    {
        log->push_back({name, beat, beat + duration});
    }

private:
    std::string name;
    std::vector<Ran> *log;
};

// The sequence against a demo with the show's things ("window", "stage", "code", "fade") and,
// logging in place of the show's own, its nine actions.
class ShowSequence : public ShowData {
protected:
    ShowSequence()
    {
        demo_.add_stage("stage", stage_);
        demo_.things["fade"] = &fade_;
        for (const char *name : {"set_hello", "set_lissajous", "set_pages", "set_fractal",
                                 "set_greets", "clear", "corrupt", "corrupt2", "step"}) {
            actions_.push_back(std::make_unique<Logged>(name, log_));
            demo_.get_sequencer().define_action(name, *actions_.back());
        }
    }

    static GL::Testing::GLWindow &window() { return GL::Testing::GLWindow::get_current(); }

    // The beat of the music's last sample louder than -60 dBFS, as the show decodes it.
    float last_sound_beat()
    {
        const std::unique_ptr<IO::Seekable> io(resources_->open_raw("hohdus-2k.mp3"));
        if (!io)
            throw IO::file_not_found("hohdus-2k.mp3");
        const std::unique_ptr<AL::SoundDecoder> decoder = AL::SoundDecoder::open_io(*io);
        EXPECT_EQ(decoder->get_format(), AL::FORMAT_STEREO16);
        std::vector<short> chunk(65536);
        std::size_t decoded = 0, last_loud = 0;
        while (const unsigned got = decoder->read(reinterpret_cast<char *>(chunk.data()),
                                                  unsigned(chunk.size() * sizeof(short)))) {
            for (std::size_t i = 0; i < got / sizeof(short); ++i)
                if (std::abs(int(chunk[i])) > 32)
                    last_loud = decoded + i;
            decoded += got / sizeof(short);
        }
        const double seconds = double(last_loud / 2) / decoder->get_frequency();
        return float(seconds / (demo_.get_sequencer().get_beat_duration() / Time::sec));
    }

    DemoScene::FadeOverlay fade_;
    CodeStage stage_{*resources_, &fade_};
    DemoScene::Demo demo_{window().get_window(), window().get_context(), *resources_};
    std::vector<std::unique_ptr<Logged>> actions_;
    std::vector<Ran> log_;
};

TEST_F(ShowSequence, PlaysEveryActionByTheShowsRulesUntilItsMusicHasDiedAway)
{
    DemoScene::Sequencer &sequencer = demo_.get_sequencer();
    GL::Testing::load_text(DemoScene::Sequencer::Loader(sequencer, demo_),
                           read_data("glimmerway.seq"), "glimmerway.seq");
    bool finished = false;
    sequencer.signal_finished.connect([&finished] { finished = true; });
    sequencer.tick(Time::zero);
    // The show's end cuts no sound off, and it does not linger in silence.
    const float last_sound = last_sound_beat();
    sequencer.seek(last_sound);
    EXPECT_FALSE(finished) << "the music still sounds at beat " << last_sound;
    sequencer.seek(last_sound + 2);
    EXPECT_TRUE(finished) << "the music has died away at beat " << last_sound;

    std::set<std::string> names;
    for (const Ran &run : log_)
        names.insert(run.name);
    EXPECT_EQ(names.size(), 9u);

    // The contents in the order the show sets them, each before a step segment of its beat.
    // One frame at 60 frames a second, in beats at 120 beats a minute.
    const float frame = 1.0f / 30;
    std::vector<std::string> contents;
    std::string content;
    float last_clear = -1, last_set = -1;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const Ran &run = log_[i];
        SCOPED_TRACE(run.name + " at " + std::to_string(run.start));
        if (run.name.starts_with("set_")) {
            EXPECT_EQ(run.end, run.start);
            EXPECT_TRUE(std::any_of(
                log_.begin() + static_cast<std::ptrdiff_t>(i), log_.end(),
                [&](const Ran &r) { return r.name == "step" && r.start == run.start; }));
            // Pages go on drawing the Lissajous figure, greets over the fractal.
            const bool continues = (content == "set_lissajous" && run.name == "set_pages") ||
                                   (content == "set_fractal" && run.name == "set_greets");
            if (!content.empty() && !continues) {
                EXPECT_GT(last_clear, last_set);
                EXPECT_LE(last_clear, run.start - frame);
            }
            if (continues) {
                EXPECT_LT(last_clear, last_set);
            }
            content = run.name;
            contents.push_back(run.name);
            last_set = run.start;
        } else if (run.name == "clear") {
            last_clear = run.start;
        } else if (run.name == "corrupt") {
            EXPECT_EQ(content, "set_hello");
            EXPECT_GT(run.start, last_clear);
        } else if (run.name == "corrupt2") {
            // Over the Lissajous listing, long enough to reveal every character.
            EXPECT_EQ(content, "set_lissajous");
            EXPECT_GE(run.end - run.start, float(read_data("pages.code").size()) * 0.01f);
        }
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"set_hello", "set_lissajous", "set_pages",
                                                  "set_fractal", "set_greets"}));
}

} // namespace
} // namespace Qor::Show
