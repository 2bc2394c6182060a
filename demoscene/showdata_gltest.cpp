// The show's own data in data/, loaded through a demo's collection as the show loads it: the
// code stage's techniques, shaders, meshes and camera, and the glyph font for every text.

#include <gtest/gtest.h>

#include "datafile/builtinsource.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/resources.h"
#include "demoscene/testdatadir.h"
#include "demoscene/testeffects.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/matrix.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinebuilder.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/blend.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderer.h"
#include "gl/render/renderpass.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/render/text.h"
#include "gl/render/texturing.h"
#include "gl/rendertarget.h"
#include "gl/testing/drawing.h"
#include "gl/texture2d.h"
#include "gl/uniformscalar.h"
#include "io/seekable.h"
#include "stringcodec/utf8.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::DemoScene {
namespace {

namespace stdfs = std::filesystem;
using LinAl::Vector3;

const std::string data_dir = QOR_SOURCE_DIR "/data";

// The show's collection over the repository's "data".
class ShowData : public testing::Test {
protected:
    const GL::Technique &technique(const std::string &name)
    {
        return resources_->get<GL::Technique>(name);
    }

    DemoScene::Test::DataDirResources data_;
    Resources *const resources_ = &data_.get();
};

// The values of one component of every vertex.
std::vector<std::vector<float>> component(const GL::Mesh &mesh, GL::VertexComponent c,
                                          unsigned count)
{
    const GL::VertexArray &vertices = mesh.get_vertices();
    const int offset = vertices.get_format().offset(c);
    std::vector<std::vector<float>> values;
    if (offset < 0)
        return values;
    for (unsigned i = 0; i < vertices.size(); ++i) {
        const float *v = vertices.get_data().data() + i * vertices.get_stride() + offset;
        values.emplace_back(v, v + count);
    }
    return values;
}

TEST_F(ShowData, TechniquesDrawInTheStagePipelinesPassWithTheirShaders)
{
    const GL::Tag pass_tag;
    for (const char *name : {"text.tech", "code.tech", "screen.tech"}) {
        SCOPED_TRACE(name);
        const GL::Technique &tech = technique(name);
        ASSERT_TRUE(tech.has_pass(pass_tag));
        EXPECT_EQ(tech.get_passes().size(), 1u);
        const GL::Program *program = tech.get_pass(pass_tag).get_shader_program();
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->is_linked());
    }

    // Text and listing sample the font's sheet through "diffuse_map", which Text replaces.
    const auto &sheet = resources_->get<GL::Texture2D>("vga.tex2d");
    for (const char *name : {"text.tech", "code.tech"}) {
        SCOPED_TRACE(name);
        const GL::RenderPass &pass = technique(name).get_pass(pass_tag);
        ASSERT_EQ(pass.get_texture_index("diffuse_map"), 0);
        EXPECT_EQ(pass.get_texturing()->get_attached_texture(0), &sheet);
    }
    EXPECT_EQ(technique("text.tech").get_pass(pass_tag).get_slotted_uniform_name("text_color"),
              "text_color");

    // The code stage's mesh puts texture coordinates, line, glyph offset and position here.
    const GL::Program &code = *technique("code.tech").get_pass(pass_tag).get_shader_program();
    EXPECT_EQ(code.get_attribute_location("texcoord"), 8);
    EXPECT_EQ(code.get_attribute_location("listing_line"), 1);
    EXPECT_EQ(code.get_attribute_location("glyph_offset"), 6);
    EXPECT_EQ(code.get_attribute_location("vertex"), 0);

    // The screen binds its content picture to unit 0 and its overlay to unit 1.
    const GL::ProgramData &screen = *technique("screen.tech").get_pass(pass_tag).get_shader_data();
    const auto unit = [&screen](const std::string &name) {
        return dynamic_cast<const GL::UniformScalar<int> &>(screen.get_uniform(name)).get_value();
    };
    EXPECT_EQ(unit("content"), 0);
    EXPECT_EQ(unit("overlay"), 1);
}

TEST_F(ShowData, ShaderModulesAreNotHiddenByBuiltInOnes)
{
    unsigned modules = 0;
    for (const auto &entry : stdfs::directory_iterator(data_dir)) {
        if (entry.path().extension() != ".glsl")
            continue;
        ++modules;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(std::unique_ptr<IO::Seekable>(GL::Resources::get_builtins().open(name)), nullptr);
        EXPECT_EQ(std::unique_ptr<IO::Seekable>(Resources::get_builtins().open(name)), nullptr);
        EXPECT_TRUE(resources_->get<GL::Program>(name).is_linked());
    }
    EXPECT_GE(modules, 3u);
}

TEST_F(ShowData, ContentRectangleCoversTheScreenPicturesPixels)
{
    const GL::Mesh &mesh = resources_->get<GL::Mesh>("effect2d.mesh");
    const auto uv = component(mesh, GL::TEXCOORD2, 2);
    const auto xy = component(mesh, GL::VERTEX2, 2);
    ASSERT_EQ(xy.size(), 4u);
    ASSERT_EQ(uv.size(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_TRUE(xy[i][0] == 0 || xy[i][0] == 640) << i;
        EXPECT_TRUE(xy[i][1] == 0 || xy[i][1] == 360) << i;
        // Upright: texture coordinates grow with the pixel coordinates.
        EXPECT_EQ(uv[i][0], xy[i][0] / 640) << i;
        EXPECT_EQ(uv[i][1], xy[i][1] / 360) << i;
    }
    ASSERT_EQ(mesh.get_n_batches(), 1u);
    EXPECT_EQ(mesh.get_batch(0).size(), 4u);
}

// The listing block the camera must hold: 40 lines of 64 glyphs at scale 1, centred on the
// origin (the contents' listings are at most that large).
constexpr float listing_half_width = 64 * 0.5625f / 2;
constexpr float listing_half_height = 20;

TEST_F(ShowData, StageCameraFramesTheListingAndTheScreenBesideIt)
{
    const GL::Mesh &screen = resources_->get<GL::Mesh>("screen.mesh");
    const auto uv = component(screen, GL::TEXCOORD2, 2);
    const auto xyz = component(screen, GL::VERTEX3, 3);
    ASSERT_FALSE(xyz.empty());
    ASSERT_EQ(uv.size(), xyz.size());
    EXPECT_GT(screen.get_n_batches(), 0u);
    // Texture coordinates 0..1 lie on the mesh (beyond them is the bezel); the screen stays
    // clear of the listing.
    float u_min = 1, u_max = 0, v_min = 1, v_max = 0;
    for (unsigned i = 0; i < xyz.size(); ++i) {
        u_min = std::min(u_min, uv[i][0]);
        u_max = std::max(u_max, uv[i][0]);
        v_min = std::min(v_min, uv[i][1]);
        v_max = std::max(v_max, uv[i][1]);
        EXPECT_GT(xyz[i][0], listing_half_width) << i;
    }
    EXPECT_LE(u_min, 0);
    EXPECT_GE(u_max, 1);
    EXPECT_LE(v_min, 0);
    EXPECT_GE(v_max, 1);

    GL::Camera camera = resources_->get<GL::Camera>("code.camera");
    EXPECT_GT(camera.get_field_of_view(), 0);
    std::vector<Vector3> points;
    for (float x : {-listing_half_width, listing_half_width})
        for (float y : {-listing_half_height, listing_half_height})
            points.emplace_back(x, y, 0);
    for (const auto &p : xyz)
        points.emplace_back(p[0], p[1], p[2]);
    // The show's window is 16:9; 16:10 still holds both.
    for (float aspect : {16.0f / 9, 16.0f / 10}) {
        camera.set_aspect_ratio(aspect);
        for (const Vector3 &p : points) {
            const Vector3 ndc = camera.project(p);
            EXPECT_LT(std::abs(ndc.x()), 1) << aspect << ": " << p.x() << " " << p.y();
            EXPECT_LT(std::abs(ndc.y()), 1) << aspect << ": " << p.x() << " " << p.y();
            EXPECT_LT(std::abs(ndc.z()), 1) << aspect << ": " << p.x() << " " << p.y();
        }
    }
}

// Loaded through the collection as the code stage loads it: one pass drawing "scene" in a pass
// that the stage's techniques have, then the effects, and the fade covering everything, grain
// and vignette too, in a slot of its own, last.
TEST_F(ShowData, StagePipelineDrawsTheSceneInTheTechniquesPassThenFades)
{
    DemoScene::Test::register_effects();
    const auto &pipeline = resources_->get<GL::PipelineTemplate>("code.pip");
    ASSERT_EQ(pipeline.passes.size(), 1u);
    EXPECT_EQ(pipeline.passes[0].renderable_name, "scene");
    for (const char *name : {"code.tech", "screen.tech"})
        EXPECT_TRUE(technique(name).has_pass(GL::Tag(pipeline.passes[0].tag))) << name;

    ASSERT_EQ(pipeline.postprocessors.size(), 5u);
    const GL::PipelineTemplate::PostProcessorSlot &fade = pipeline.postprocessors.back();
    EXPECT_EQ(fade.slot_name, "fade");
    EXPECT_EQ(fade.postprocessor, nullptr);

    // Every effect is made for a picture of the show's size; the fade is the stage's.
    GL::PipelineBuilder builder(pipeline);
    FadeOverlay overlay;
    builder.set_postprocessor("fade", overlay);
    EXPECT_EQ(builder.build(640, 360)->get_n_postprocessors(), 5u);
}

// Every character of the start prompt's lines and of every listing has a glyph (tags between
// backticks are digits).
TEST_F(ShowData, FontCoversEveryText)
{
    std::vector<std::pair<std::string, std::string>> texts = {
        {"prompt", "Going fullscreen in 5...\nPress ENTER now to remain windowed\n"
                   "Press ESC at any time to exit"}};
    for (const auto &entry : stdfs::recursive_directory_iterator(data_dir)) {
        if (entry.path().extension() == ".code") {
            std::ifstream in(entry.path(), std::ios::binary);
            texts.emplace_back(entry.path().string(),
                               std::string{std::istreambuf_iterator<char>(in), {}});
        }
    }
    const GL::Font &font = resources_->get<GL::Font>("vga.font");
    StringCodec::Utf8::Decoder decoder;
    for (const auto &[name, text] : texts) {
        SCOPED_TRACE(name);
        for (auto i = text.begin(); i != text.end();) {
            const GL::Font::unichar c = decoder.decode_char(text, i);
            if (c != '\n') {
                EXPECT_TRUE(font.get_glyphs().contains(c)) << "code point " << c;
            }
        }
    }
}

using GL::Testing::Rgb;

// A place in a glyph quad: fractions of its width from the left and its height from the top.
struct Spot {
    float across, down;
};

Rgb read_pixel_at(const GL::Camera &camera, unsigned width, unsigned height, const Vector3 &p)
{
    const Vector3 ndc = camera.project(p);
    return GL::Testing::read_pixel(int((ndc.x() + 1) / 2 * float(width)),
                                   int((ndc.y() + 1) / 2 * float(height)));
}

// A listing laid out as the code stage lays it out: lines of the given glyph codes, scale units
// high, each glyph a quad (left top, left bottom, right top, right bottom) with its code's cell
// of the sheet, its line and its centre relative to the first glyph's; the block centred on the
// origin.
class Listing {
public:
    static constexpr float advance = 0.5625f;

    Listing(const std::vector<std::string> &lines, float scale)
        : mesh((GL::VertexFormat(GL::TEXCOORD2), GL::ATTRIB1, 1, GL::ATTRIB2, 6, GL::VERTEX3))
        , scale_(scale)
    {
        std::size_t columns = 0;
        for (const std::string &line : lines)
            columns = std::max(columns, line.size());
        left_ = -float(columns) * advance * scale / 2;
        top_ = float(lines.size()) * scale / 2;
        origin_ = centre(0, 0);

        GL::MeshBuilder builder(mesh);
        for (unsigned row = 0; row < lines.size(); ++row)
            for (unsigned column = 0; column < lines[row].size(); ++column) {
                const unsigned code = static_cast<unsigned char>(lines[row][column]);
                const Vector3 middle = centre(row, column);
                builder.attrib(1, float(row));
                builder.attrib(6, middle.x() - origin_.x(), middle.y() - origin_.y());
                builder.begin(GL::TRIANGLE_STRIP);
                for (unsigned i = 0; i < 4; ++i) {
                    builder.texcoord(float(i / 2) * 0.028125f + float(code % 32) * 0.03125f,
                                     1 - float(code / 32) * 0.125f - float(i % 2) * 0.12121212f);
                    const Vector3 corner = at(row, column, {float(i / 2), float(i % 2)});
                    builder.vertex(corner.x(), corner.y(), 0);
                }
                builder.end();
            }
    }

    Vector3 at(unsigned row, unsigned column, Spot spot) const
    {
        return Vector3(left_ + (float(column) + spot.across) * advance * scale_,
                       top_ - (float(row) + spot.down) * scale_, 0);
    }

    const Vector3 &get_origin() const { return origin_; }

    GL::Mesh mesh;

private:
    Vector3 centre(unsigned row, unsigned column) const { return at(row, column, {0.5f, 0.5f}); }

    float scale_;
    float left_ = 0;
    float top_ = 0;
    Vector3 origin_;
};

class ShowPicture : public ShowData {
protected:
    static constexpr unsigned width = 480;
    static constexpr unsigned height = 270;

    void SetUp() override
    {
        if (!GL::EXT_framebuffer_object)
            GTEST_SKIP() << "no framebuffer objects";
        target_.get_framebuffer().bind();
        GL::Testing::clear_to_black();
        // As the stage pipeline's pass and the screen's pictures blend.
        GL::Blend::alpha().bind();
    }

    void TearDown() override
    {
        GL::Blend::unbind();
        GL::Program::unbind();
        GL::Framebuffer::unbind();
    }

    GL::RenderTarget target_{width, height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA8)};
};

// Code page 437: full block, upper half block, left half block.
constexpr char full = '\xdb', upper = '\xdf', left = '\xdd';

TEST_F(ShowPicture, CodeStageShowsGlyphsOfTheGridWithTheRunningLineLit)
{
    // Large enough that every glyph spans many pixels.
    const Listing listing({std::string{full, ' ', upper, left}, std::string{full, ' '}}, 4);
    const GL::Technique &tech = technique("code.tech");
    GL::ProgramData listing_data;
    listing_data.uniform("highlight", 0.0f);
    listing_data.uniform("origin", listing.get_origin().x(), listing.get_origin().y());
    GL::Camera camera = resources_->get<GL::Camera>("code.camera");
    camera.set_aspect_ratio(float(width) / float(height));
    {
        GL::Renderer renderer(&camera);
        tech.get_pass(GL::Tag()).apply(renderer);
        renderer.add_shader_data(listing_data);
        listing.mesh.draw(renderer);
    }

    const auto green = [&](unsigned row, unsigned column, Spot spot) {
        return read_pixel_at(camera, width, height, listing.at(row, column, spot))[1];
    };
    const Spot middle{0.5f, 0.5f};
    // Ink of the running line glows; the resting line's is dimmer; the running line's bar
    // shows behind its blanks, and a resting blank shows nothing.
    EXPECT_GE(green(0, 0, middle), 230);
    EXPECT_GT(green(1, 0, middle), 40);
    EXPECT_LT(green(1, 0, middle), 130);
    EXPECT_GT(green(0, 1, middle), 10);
    EXPECT_LT(green(0, 1, middle), 40);
    EXPECT_EQ(green(1, 1, middle), 0);
    // Half blocks come out upright and unmirrored.
    EXPECT_GE(green(0, 2, {0.5f, 0.2f}), 230);
    EXPECT_LT(green(0, 2, {0.5f, 0.8f}), 40);
    EXPECT_GE(green(0, 3, {0.2f, 0.5f}), 230);
    EXPECT_LT(green(0, 3, {0.8f, 0.5f}), 40);
    // Nothing beyond the block.
    EXPECT_EQ(green(0, 4, middle), 0);
}

// The start prompt draws in a centred 1920 x 1080 camera, the contents in the screen's 640 x 360
// one with its origin at the bottom left.
TEST_F(ShowPicture, UiTextInkAppearsUnderThePromptAndTheScreenCameras)
{
    resources_->set_ui_font("vga.font", "text.tech");
    GL::Text text(resources_->get_ui_font(), &resources_->get_ui_text_technique());
    StringCodec::Utf8::Decoder decoder;
    text.set_text("\xe2\x96\x80", decoder); // upper half block

    GL::Camera prompt;
    prompt.set_orthographic(1920, 1080);
    prompt.set_depth_clip(-1, 1);
    GL::Camera screen;
    screen.set_orthographic(640, 360);
    screen.set_frustum_axis(1, 1);
    screen.set_depth_clip(-10, 10);
    struct Case {
        const GL::Camera *camera;
        Vector3 centre;
    };
    for (const Case &c : {Case{&prompt, Vector3(0, 0, 0)}, Case{&screen, Vector3(320, 180, 0)}}) {
        SCOPED_TRACE(c.camera == &prompt ? "prompt" : "screen");
        GL::Testing::clear_to_black();
        // The glyph one fifth of the picture high, from its centre up and right.
        const float size = c.camera->get_orthographic_height() / 5;
        {
            GL::Renderer renderer(c.camera);
            renderer.transform(GL::Matrix::translation(c.centre) *
                               GL::Matrix::scaling(Vector3(size, size, size)));
            text.render(renderer, GL::Tag());
        }
        const auto pixel = [&](float across, float up) {
            return read_pixel_at(*c.camera, width, height,
                                 c.centre + Vector3(across * 0.5625f * size, up * size, 0));
        };
        // "text_color" of the technique, linear (0.72, 1.0, 0.82).
        const Rgb ink = pixel(0.5f, 0.8f);
        EXPECT_NEAR(ink[0], 184, 2);
        EXPECT_EQ(ink[1], 255);
        EXPECT_NEAR(ink[2], 209, 2);
        EXPECT_EQ(pixel(0.5f, 0.2f), (Rgb{0, 0, 0}));
        EXPECT_EQ(pixel(-0.5f, 0.8f), (Rgb{0, 0, 0}));
    }
}

} // namespace
} // namespace Qor::DemoScene
