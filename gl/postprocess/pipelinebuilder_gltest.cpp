#include "gl/postprocess/pipelinebuilder.h"

#include "gl/extensions/invalid_operation.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/postprocess/testpictures.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/renderbuffer.h"
#include "gl/rendertarget.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// Draws nothing, for the tests where only the address of the renderable matters.
class Nothing : public Renderable {
public:
    void render(Renderer &, const Tag &) const override {}
};

// Logs "<name> render" when drawn, "<name> <width>x<height>" when made by its template and
// "<name> deleted".
class LoggingEffect : public PostProcessor {
public:
    // Keeps a reference to the log and writes to it even when destroyed, so the log must be
    // declared before the effect or whatever owns it.
    LoggingEffect(std::string name, std::vector<std::string> &log)
        : name_(std::move(name))
        , log_(log)
    {
    }
    ~LoggingEffect() override { log_.push_back(name_ + " deleted"); }

    void render(Renderer &, const Texture2D &, const Texture2D &) override
    {
        log_.push_back(name_ + " render");
    }

    class Template : public PostProcessor::Template {
    public:
        // An empty name makes no effect.
        Template(std::string name, std::vector<std::string> &log)
            : name_(std::move(name))
            , log_(log)
        {
        }

        PostProcessor *create(unsigned width, unsigned height) const override
        {
            // Returning null here lets a test cover a template that declines to make an effect,
            // which build must skip without adding anything.
            if (name_.empty())
                return nullptr;
            log_.push_back(name_ + " " + std::to_string(width) + "x" + std::to_string(height));
            // Ownership goes to the caller; build hands the effect on to the pipeline, whose end
            // then shows up in the log as a deletion.
            return new LoggingEffect(name_, log_);
        }

    private:
        std::string name_;
        std::vector<std::string> &log_;
    };

private:
    std::string name_;
    std::vector<std::string> &log_;
};

// Four passes are loaded but only three are expected, in file order: \"scene\" is drawn by the
// first and the last, the empty name by the third.
TEST(PipelineBuilder, PassesOfBoundRenderablesWithTheTemplatesStates)
{
    PipelineTemplate tmpl;
    Testing::load_text(PipelineTemplate::Loader(tmpl),
                       "pass \"opaque\" \"scene\" { depth_test \"lequal\"; lighting { }; };\n"
                       "pass \"glow\" \"sky\" { blend ONE ONE; };\n"
                       "pass \"\" \"\" { };\n"
                       "pass \"blended\" \"scene\" { blend \"alpha\"; depth_test GREATER; };");
    PipelineBuilder builder(tmpl);
    Nothing scene, nameless;
    builder.set_renderable("scene", scene);
    // The empty string is an ordinary renderable name here, because a pass of the template uses
    // it; effect slots treat it differently.
    builder.set_renderable("", nameless);
    const std::unique_ptr<Pipeline> pipeline = builder.build(16, 8);
    EXPECT_EQ(pipeline->get_width(), 16u);
    EXPECT_EQ(pipeline->get_height(), 8u);
    EXPECT_FALSE(pipeline->get_hdr());
    EXPECT_EQ(pipeline->get_n_postprocessors(), 0u);

    // "sky" is not bound: its pass is left out.
    const std::vector<const PipelineTemplate::Pass *> expected = {&tmpl.passes[0], &tmpl.passes[2],
                                                                  &tmpl.passes[3]};
    // One object appears twice because two passes name \"scene\", while the setter was called once
    // for it.
    const std::vector<const Renderable *> drawn = {&scene, &nameless, &scene};
    ASSERT_EQ(pipeline->get_passes().size(), expected.size());
    auto pass = pipeline->get_passes().begin();
    for (unsigned i = 0; i < expected.size(); ++i, ++pass) {
        SCOPED_TRACE(expected[i]->tag);
        EXPECT_EQ(pass->get_tag(), Tag(expected[i]->tag));
        EXPECT_EQ(pass->get_renderable(), drawn[i]);
        // The states are compared by address: the pipeline must point at the template's own
        // objects, not at equal copies. Where the text sets no state, both sides are null.
        EXPECT_EQ(pass->get_blend(), expected[i]->blend.get());
        EXPECT_EQ(pass->get_depth_test(), expected[i]->depth_test.get());
        EXPECT_EQ(pass->get_lighting(), expected[i]->lighting.get());
        // A template pass has no clipping to hand over, so the builder leaves it at null.
        EXPECT_EQ(pass->get_clipping(), nullptr);
    }
}

// Five slots cover the ways a slot can be filled or skipped: bound, named but unbound with a
// template, named with neither, unnamed with a template, and unnamed with a template that makes
// nothing. Three effects result.
TEST(PipelineBuilder, BoundEffectsBeforeTemplates)
{
    std::vector<std::string> log;
    PipelineTemplate tmpl;
    auto slot = [&](const char *slot_name, const char *effect) {
        std::unique_ptr<PostProcessor::Template> made;
        // A null effect gives a slot without any template, as a \"postprocessor\" statement with
        // an empty block does; an empty string gives a template whose create returns null.
        if (effect)
            made = std::make_unique<LoggingEffect::Template>(effect, log);
        tmpl.postprocessors.push_back({std::move(made), slot_name});
    };
    // Since \"fade\" gets bound below, this template must not be asked for an effect; if it were,
    // \"unused 12x6\" would turn up in the log.
    slot("fade", "unused");
    slot("spare", "spare");
    slot("empty", nullptr);
    slot("", "unnamed");
    // A template may make nothing.
    slot("", "");

    LoggingEffect fade("fade", log);
    PipelineBuilder builder(tmpl);
    builder.set_postprocessor("fade", fade);
    // The second round shows that building uses up neither the bindings nor the templates: the
    // same builder must give the same log again.
    for (unsigned round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        {
            // The inner scope destroys the pipeline before the log is compared, so the deletions
            // are part of what is checked. The bound effect outlives both rounds, hence no \"fade
            // deleted\" in the expected log.
            const std::unique_ptr<Pipeline> pipeline = builder.build(12, 6);
            EXPECT_EQ(pipeline->get_n_postprocessors(), 3u);
            Renderer renderer;
            pipeline->render(renderer, Tag());
        }
        // Each pipeline makes its own effects and deletes them; the bound one is shared.
        EXPECT_EQ(log, (std::vector<std::string>{"spare 12x6", "unnamed 12x6", "fade render",
                                                 "spare render", "unnamed render",
                                                 "spare deleted", "unnamed deleted"}));
    }
    // Leaves the system framebuffer bound at the end, whatever the rendering bound before.
    Framebuffer::system().bind();
}

TEST(PipelineBuilder, SampleCountWithinWhatGlHas)
{
    const unsigned most = Renderbuffer::get_max_samples();
    struct Case {
        unsigned min;
        unsigned max;
        unsigned samples;
    };
    // The first case asks for no multisampling and the second sets no practical upper limit. In
    // the third the least equals what GL has, which must still pass because build rejects only a
    // least above the chosen count. The last gives 4, or fewer on a context that has fewer.
    const std::vector<Case> cases = {
        {0, 0, 0},
        {0, 0xFFFFFFFFu, most},
        {most, most + 1, most},
        {std::min(most, 4u), 4, std::min(most, 4u)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " to " << c.max);
        PipelineTemplate tmpl;
        tmpl.min_samples = c.min;
        tmpl.max_samples = c.max;
        EXPECT_EQ(PipelineBuilder(tmpl).build(8, 8)->get_multisample(), c.samples);
    }

    // Asks for one sample more than GL has. The loader takes this only while that number is within
    // max_sample_count; the upper end has no such limit. The pass and the effect are there so that
    // the empty lists checked below mean something.
    PipelineTemplate demanding;
    Testing::load_text(PipelineTemplate::Loader(demanding),
                       "hdr true;\nmultisample " + std::to_string(most + 1) +
                           " 4294967295;\npass \"\" \"scene\" { };\ncolorcurve;");
    PipelineBuilder builder(demanding);
    Nothing scene;
    builder.set_renderable("scene", scene);
    // Made by the test itself so that its state can be looked at after the failed build; the
    // overloads that return a pipeline leave nothing to look at.
    Pipeline pipeline(8, 8);
    const std::string needs = " needs " + std::to_string(most + 1) +
                              " samples per pixel, the GL context offers " + std::to_string(most);
    try {
        builder.build(pipeline);
        ADD_FAILURE() << "more samples than GL has";
    } catch (const invalid_operation &e) {
        EXPECT_EQ(std::string(e.what()), "PipelineBuilder::build: the pipeline template" + needs);
    }
    // Set before the samples were chosen; nothing after.
    EXPECT_TRUE(pipeline.get_hdr());
    // The exception comes before set_multisample, so the count is still the one the pipeline
    // started with.
    EXPECT_EQ(pipeline.get_multisample(), 0u);
    EXPECT_TRUE(pipeline.get_passes().empty());
    EXPECT_EQ(pipeline.get_n_postprocessors(), 0u);
    // The failure also has to come through the overload that creates the pipeline.
    EXPECT_THROW(builder.build(8, 8), invalid_operation);

    // Named by the file that the user can mend.
    PipelineBuilder named(demanding, "code.pip");
    try {
        named.build(8, 8);
        ADD_FAILURE() << "more samples than GL has";
    } catch (const invalid_operation &e) {
        EXPECT_EQ(std::string(e.what()), "PipelineBuilder::build: code.pip" + needs);
    }
}

// Two overlapping quads: for the empty tag an opaque red one at depth 0 over the left, for
// "glow" a half-transparent green one over the right, leaning from depth -0.5 at the bottom to
// 0.5 at the top.
class Quads : public Renderable {
public:
    // Both quads share one program and differ in the color uniform, kept in a ProgramData of its
    // own for each, so render only has to pick the right one.
    Quads()
        : program_("uniform mat4 projection_matrix;\n"
                   "uniform mat4 eye_obj_matrix;\n"
                   "uniform vec4 color;\n"
                   "#pragma QOR stage(vertex)\n"
                   "layout(location=0) in vec4 vertex;\n"
                   "void main() { gl_Position = projection_matrix*eye_obj_matrix*vertex; }\n"
                   "#pragma QOR stage(fragment)\n"
                   "layout(location=0) out vec4 frag_color;\n"
                   "void main() { frag_color = color; }\n")
        , red_(&program_)
        , green_(&program_)
    {
        red_.uniform("color", 1.0f, 0.0f, 0.0f, 1.0f);
        green_.uniform("color", 0.0f, 1.0f, 0.0f, 0.5f);
        // The quads overlap from x = -0.5 to 0.5. Under identity matrices and a width of 32, red
        // covers columns 0 to 23 and green 8 to 31, so together they leave no column empty.
        quad(opaque_, -1, 0.5f, 0, 0);
        // The lean crosses red's depth 0 at mid-height, so a LESS test lets green through over the
        // lower half of the overlap and stops it over the upper half.
        quad(leaning_, -0.5f, 1, -0.5f, 0.5f);
    }

    void render(Renderer &renderer, const Tag &tag) const override
    {
        // Tags other than \"glow\" get the red quad, the empty tag among them.
        const bool glow = tag == Tag("glow");
        Renderer::Push push(renderer);
        renderer.set_shader_program(&program_, glow ? &green_ : &red_);
        (glow ? leaning_ : opaque_).draw(renderer);
    }

private:
    // Spans the full height from -1 to 1; the strip's order, bottom pair and then top pair, makes
    // two triangles that fill the rectangle.
    static void quad(Mesh &mesh, float left, float right, float bottom_z, float top_z)
    {
        MeshBuilder builder(mesh);
        builder.begin(TRIANGLE_STRIP);
        builder.vertex(left, -1, bottom_z);
        builder.vertex(right, -1, bottom_z);
        builder.vertex(left, 1, top_z);
        builder.vertex(right, 1, top_z);
        builder.end();
    }

    // Must stay declared before red_ and green_: members are constructed in declaration order, and
    // both take its address.
    Program program_;
    ProgramData red_;
    ProgramData green_;
    Mesh opaque_;
    Mesh leaning_;
};

// Renders into a float target of the pipeline's own size and returns the pixels. The target is
// bound before rendering because the picture is read back from it afterwards.
Testing::Picture draw(Pipeline &pipeline)
{
    const auto output = Testing::make_float_target(pipeline.get_width(), pipeline.get_height());
    output->get_framebuffer().bind();
    pipeline.render();
    Testing::Picture picture = Testing::read_picture(output->get_framebuffer());
    Framebuffer::system().bind();
    return picture;
}

// The text and the code below must describe the same pipeline, so a change to one needs the
// matching change to the other. The \"sparks\" pass has no counterpart in the code: nothing is
// bound to it, so the builder leaves it out.
TEST(PipelineBuilder, PipelineFromAFileDrawsAsTheSameBuiltInCode)
{
    // Matches \"multisample 0 4\", for which build takes the smaller of 4 and what GL has.
    const unsigned samples = std::min(Renderbuffer::get_max_samples(), 4u);
    Quads quads;
    ColorCurve fade;
    fade.set_exposure_adjust(-1);

    PipelineTemplate tmpl;
    Testing::load_text(PipelineTemplate::Loader(tmpl),
                       "hdr true;\n"
                       "multisample 0 4;\n"
                       "pass \"\" \"scene\" { depth_test \"lequal\"; };\n"
                       "pass \"glow\" \"scene\" { depth_test LESS; blend \"alpha\"; };\n"
                       "pass \"glow\" \"sparks\" { blend ONE ONE; };\n"
                       "colorcurve { exposure_adjust 0.5; gamma 2.2; };\n"
                       "postprocessor \"fade\" { bloom; };");
    PipelineBuilder builder(tmpl);
    builder.set_renderable("scene", quads);
    // Fills the named slot in place of its bloom template, which is why the code below adds fade
    // and no bloom.
    builder.set_postprocessor("fade", fade);
    const std::unique_ptr<Pipeline> from_file = builder.build(32, 16);

    Pipeline in_code(32, 16, true);
    in_code.set_multisample(samples);
    in_code.add_pass(Tag(), quads).set_depth_test(&DepthTest::lequal());
    // The second argument mirrors what the loader passes for a Predicate name, which leaves depth
    // writing on.
    const DepthTest less(LESS, true);
    Pipeline::Pass &glow = in_code.add_pass(Tag("glow"), quads);
    glow.set_depth_test(&less);
    glow.set_blend(&Blend::alpha());
    ColorCurve curve;
    curve.set_exposure_adjust(0.5f);
    curve.set_gamma(2.2f);
    // Effects are added in the order of the text's slots, the color curve before fade.
    in_code.add_postprocessor(curve);
    in_code.add_postprocessor(fade);

    const Testing::Picture expected = draw(in_code);
    const Testing::Picture picture = draw(*from_file);
    ASSERT_EQ(picture.pixels.size(), expected.pixels.size());
    // Pixels are compared exactly, without a tolerance, since both pipelines should issue the same
    // work; the first difference ends the test.
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            ASSERT_EQ(picture.at(x, y), expected.at(x, y)) << "pixel " << x << ", " << y;

    // Red alone (also where the depth test kept green off), green over red and green alone:
    // the states made a difference.
    const std::set<Testing::Rgba> colors(picture.pixels.begin(), picture.pixels.end());
    // Two blank pictures would also be equal, so this guards against a comparison that proves
    // nothing.
    EXPECT_GE(colors.size(), 3u);
}

// The smallest windows, a pipeline without a size and divisors beyond the picture: each effect
// still gets pictures of a texel. Windows longer than GL's targets: the effects get pictures of
// the pipeline's reduced size. A flat picture comes through the occlusion and the glow as it
// was.
TEST(PipelineBuilder, EffectsOfTheSmallestAndLongestPipelinesFitGL)
{
    struct Case {
        unsigned width;
        unsigned height;
        unsigned divisor;
        unsigned fitted_width;
        unsigned fitted_height;
    };
    const unsigned side = RenderTarget::get_max_side();
    // Each row gives the requested size, the divisor and the size expected of the pipeline. 720
    // divided by 721 is 0 in whole numbers, yet an effect needs at least one texel. In the last
    // row the height is four times the limit, so the width of 2 shrinks by the same factor to 0.5
    // and is expected as 1.
    const Case cases[] = {{1, 1, 4, 1, 1},
                          {3, 3, 4, 3, 3},
                          {7, 2, 4, 7, 2},
                          {0, 0, 1, 1, 1},
                          {1280, 720, 721, 1280, 720},
                          {7, 2, 65535, 7, 2},
                          {side + 1, 2, 1, side, 2},
                          {2, 4 * side, 4, 1, side}};
    const Testing::Rgba color = {0.5f, 0.25f, 0.75f, 1};
    Testing::Fill fill(color);
    for (const Case &c : cases) {
        const std::string divisor = "size_divisor " + std::to_string(c.divisor) + "; ";
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + divisor);
        // Both effects get the same divisor, and darkness 0 is meant to keep the occlusion from
        // changing the picture.
        const std::string text = "hdr true;\npass \"\" \"scene\" { };\nambient_occlusion { " +
                                 divisor + "darkness 0; };\nbloom { " + divisor +
                                 "radius 3; strength 1; };";
        PipelineTemplate tmpl;
        Testing::load_text(PipelineTemplate::Loader(tmpl), text);
        PipelineBuilder builder(tmpl);
        builder.set_renderable("scene", fill);
        const std::unique_ptr<Pipeline> pipeline = builder.build(c.width, c.height);
        EXPECT_EQ(pipeline->get_width(), c.fitted_width);
        EXPECT_EQ(pipeline->get_height(), c.fitted_height);
        ASSERT_EQ(pipeline->get_n_postprocessors(), 2u);

        const Testing::Picture picture = draw(*pipeline);
        // Only the three color channels are compared; the template leaves alpha off, so the fourth
        // is not checked.
        for (const Testing::Rgba &pixel : picture.pixels)
            for (unsigned i = 0; i < 3; ++i)
                ASSERT_NEAR(pixel[i], color[i], 1e-3f) << "channel " << i;
    }
}

} // namespace
} // namespace Qor::GL
