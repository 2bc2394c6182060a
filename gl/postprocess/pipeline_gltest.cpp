/*
 * Runs pipelines in a live GL context and checks them from outside: which targets exist, what each
 * effect reads and draws into, which states stay set, and what picture arrives. Recording effects
 * and renderables draw nothing but append what they see to vectors owned by the test, so the order
 * of entries is the order of calls. Other tests draw plain colours and read the output back.
 * Effects, renderables, cameras and logs are borrowed, so each test declares them where they
 * outlive their use by the pipeline. Since a pipeline draws into whatever is bound when drawing
 * starts, tests that look at the output bind it first.
 */
#include "gl/postprocess/pipeline.h"

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/framebuffer_incomplete.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/postprocess/testpictures.h"
#include "gl/render/blend.h"
#include "gl/render/camera.h"
#include "gl/render/clipping.h"
#include "gl/render/depthtest.h"
#include "gl/render/lighting.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/view.h"
#include "gl/renderbuffer.h"
#include "gl/rendertarget.h"
#include "gl/testing/entrypointswap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

// What an effect found when the pipeline called it.
struct EffectCall {
    // Numbers given by the test, so that an entry can be matched to its place in the chain. The
    // pointers below are compared by address and not followed.
    unsigned effect;
    const Framebuffer *target;
    const Texture2D *color;
    const Texture2D *depth;
    // These two are read from the current GL state objects, the next two from the renderer's
    // state; true means that something of a pass was still set when the effect ran.
    bool depth_test;
    bool blend;
    bool lighting;
    bool clipping;
};

// Several effects share one vector, which therefore shows the order in which the chain called
// them. The vector is held by reference and must outlive the effect.
class RecordingEffect : public PostProcessor {
public:
    // With deleted given, the destructor sets the flag. That is how a test tells an effect the
    // pipeline owned and destroyed from one it merely borrowed.
    RecordingEffect(unsigned number, std::vector<EffectCall> &calls, bool *deleted = nullptr)
        : number_(number)
        , calls_(calls)
        , deleted_(deleted)
    {
    }
    ~RecordingEffect() override
    {
        if (deleted_)
            *deleted_ = true;
    }

    // Only notes the state at the moment of the call and draws nothing, so pictures cannot be
    // checked with this effect.
    void render(Renderer &renderer, const Texture2D &color, const Texture2D &depth) override
    {
        calls_.push_back({number_, Framebuffer::current(), &color, &depth,
                          DepthTest::current() != nullptr, Blend::current() != nullptr,
                          renderer.get_state().lighting != nullptr,
                          renderer.get_state().clipping != nullptr});
    }

private:
    unsigned number_;
    std::vector<EffectCall> &calls_;
    bool *deleted_;
};

// Records its calls as "<name> <event>", with the tag's name for render.
class Recorder : public Renderable {
public:
    Recorder(std::string name, std::vector<std::string> &log)
        : name_(std::move(name))
        , log_(log)
    {
    }

    // Keeps the renderer's camera as well, which lets a test see whose camera a frame was set up
    // with: the pipeline's own or a view's.
    void setup_frame(Renderer &renderer) override
    {
        log_.push_back(name_ + " setup");
        camera = renderer.get_camera();
    }
    void finish_frame() override { log_.push_back(name_ + " finish"); }
    void render(Renderer &, const Tag &tag) const override
    {
        // The tag is compared with the known names to find the text for the log. The empty tag is
        // written as "-", and a tag outside these four leaves no entry.
        for (const char *pass : {"", "a", "b", "c"})
            if (tag == Tag(pass))
                log_.push_back(name_ + " " + (*pass ? pass : "-"));
    }

    // Null until the first setup_frame, then the camera of the latest one.
    const Camera *camera = nullptr;

private:
    std::string name_;
    std::vector<std::string> &log_;
};

// Asking for more samples than the maximum throws, so tests with 4 samples check this first and
// leave that part out where it is false.
bool multisample_4_supported()
{
    return Renderbuffer::get_max_samples() >= 4;
}

TEST(Pipeline, TargetsFollowTheChainMultisamplingAndHdr)
{
    std::vector<EffectCall> calls;
    for (unsigned samples : {0u, 4u}) {
        if (samples && !multisample_4_supported())
            continue;
        // Bit 0 is hdr and bit 1 is alpha, so the four rounds cover each combination; 2, for
        // example, is alpha without hdr.
        for (unsigned formats = 0; formats < 4; ++formats) {
            const bool hdr = formats & 1;
            const bool alpha = formats & 2;
            SCOPED_TRACE(testing::Message()
                         << samples << " samples, hdr " << hdr << ", alpha " << alpha);
            Pipeline pipeline(32, 16);
            pipeline.set_hdr(hdr);
            pipeline.set_alpha(alpha);
            pipeline.set_multisample(samples);
            // One pipeline grows through the rounds: round 0 adds nothing and each later round
            // adds one effect, so that n is also the length of the chain. This checks that targets
            // appear as the chain grows.
            for (unsigned n = 0; n <= 3; ++n) {
                SCOPED_TRACE(testing::Message() << n << " effects");
                if (n > 0)
                    pipeline.add_postprocessor_owned(new RecordingEffect(n, calls));
                const RenderTarget *first = pipeline.get_target(0);
                // Multisampling needs target 0 even without effects, because the samples are
                // resolved into it before the copy to the output.
                EXPECT_EQ(first != nullptr, n > 0 || samples > 0);
                // A single effect reads target 0 and draws straight to the output; only a second
                // one needs somewhere to put the picture in between.
                EXPECT_EQ(pipeline.get_target(1) != nullptr, n >= 2);
                const RenderTarget *multisampled = pipeline.get_multisample_target();
                ASSERT_EQ(multisampled != nullptr, samples > 0);
                if (multisampled) {
                    EXPECT_EQ(multisampled->get_samples(), samples);
                }
                // Happens with no samples and no effects, when there is no format to look at.
                if (!first)
                    continue;
                EXPECT_EQ(first->get_width(), 32u);
                EXPECT_EQ(first->get_height(), 16u);
                const RenderTargetFormat &format = first->get_format();
                ASSERT_EQ(format.size(), 2u);
                // Indexed by hdr, then alpha: hdr without alpha is colors[1][0], RGB16F. The
                // colour output comes first in the format and depth second.
                static constexpr PixelFormat colors[2][2] = {{RGB, RGBA}, {RGB16F, RGBA16F}};
                EXPECT_EQ(get_output_pixelformat(format.begin()[0]), colors[hdr][alpha]);
                EXPECT_TRUE(is_depth_output(format.begin()[1]));
            }
        }
    }
}

// A pipeline reduced to fit GL draws its last effect into a target too, to stretch it over the
// output.
TEST(Pipeline, EffectsPingPongIntoTheOutput)
{
    Framebuffer &output = Framebuffer::system();
    for (unsigned n = 1; n <= 3; ++n) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << " effects, reduced " << reduced);
            std::vector<EffectCall> calls;
            // Held by pointer because the pipeline borrows each effect: when the vector grows, the
            // pointers move but the effects keep their addresses.
            std::vector<std::unique_ptr<RecordingEffect>> effects;
            // Twice the longest side by 16 is halved to the longest side by 8, which makes the
            // pipeline a reduced one. Otherwise 16 x 16 fits as it is.
            Pipeline pipeline(reduced ? 2 * RenderTarget::get_max_side() : 16, 16);
            for (unsigned i = 0; i < n; ++i) {
                effects.push_back(std::make_unique<RecordingEffect>(i, calls));
                pipeline.add_postprocessor(*effects.back());
            }
            Lighting lighting;
            Clipping clipping;
            // The pass has nothing to draw. It sets all four states so that the effects can show
            // that none of them reaches the chain.
            Pipeline::Pass &pass = pipeline.add_pass(Tag());
            pass.set_depth_test(&DepthTest::lequal());
            pass.set_blend(&Blend::alpha());
            pass.set_lighting(&lighting);
            pass.set_clipping(&clipping);

            output.bind();
            Renderer renderer;
            pipeline.render(renderer, Tag());
            // Must stop here on a mismatch, since the loop below indexes calls up to n.
            ASSERT_EQ(calls.size(), n);
            for (unsigned i = 0; i < n; ++i) {
                SCOPED_TRACE(i);
                // Effect i reads target i % 2 and writes the other one. With three effects that is
                // 0 to 1, 1 to 0, then 0 to the output, or 0 to 1 again when the pipeline is
                // reduced.
                const RenderTarget &source = *pipeline.get_target(i % 2);
                const Framebuffer *target =
                    i + 1 < n || reduced
                        ? &const_cast<RenderTarget *>(pipeline.get_target(1 - i % 2))
                               ->get_framebuffer()
                        : &output;
                EXPECT_EQ(calls[i].effect, i);
                EXPECT_EQ(calls[i].target, target);
                EXPECT_EQ(calls[i].color, &source.get_target_texture(OUTPUT_COLOR));
                // Depth comes from the same target as the colour, so an effect late in the chain
                // gets the depth texture of whichever target it reads.
                EXPECT_EQ(calls[i].depth, &source.get_target_texture(OUTPUT_DEPTH));
                EXPECT_FALSE(calls[i].depth_test);
                EXPECT_FALSE(calls[i].blend);
                EXPECT_FALSE(calls[i].lighting);
                EXPECT_FALSE(calls[i].clipping);
            }
            EXPECT_EQ(Framebuffer::current(), &output);
        }
    }
}

// Checked with and without an effect because the paths differ: without one, and without samples,
// the pass draws directly into the output and there is no chain to clear the states for.
TEST(Pipeline, LeavesNoStatesOfItsPassesBehind)
{
    std::vector<EffectCall> calls;
    RecordingEffect effect(0, calls);
    for (bool with_effect : {false, true}) {
        SCOPED_TRACE(with_effect);
        Pipeline pipeline(16, 16);
        if (with_effect)
            pipeline.add_postprocessor(effect);
        Lighting lighting;
        Clipping clipping;
        Pipeline::Pass &pass = pipeline.add_pass(Tag("a"));
        pass.set_depth_test(&DepthTest::lequal());
        pass.set_blend(&Blend::additive());
        pass.set_lighting(&lighting);
        pass.set_clipping(&clipping);
        Framebuffer::system().bind();
        Renderer renderer;
        pipeline.render(renderer, Tag());
        EXPECT_EQ(DepthTest::current(), nullptr);
        EXPECT_EQ(Blend::current(), nullptr);
        EXPECT_EQ(renderer.get_state().lighting, nullptr);
        EXPECT_EQ(renderer.get_state().clipping, nullptr);
        EXPECT_EQ(Framebuffer::current(), &Framebuffer::system());
    }
}

TEST(Pipeline, PassesDrawTheRenderablesOfTheirTags)
{
    std::vector<std::string> log;
    Recorder all("all", log), some("some", log), own("own", log), gone("gone", log);
    Pipeline pipeline(16, 16);
    pipeline.add_pass("a");
    pipeline.add_pass("b", own);
    pipeline.add_pass("c");
    pipeline.add_pass("");
    pipeline.add_renderable(all);
    pipeline.add_renderable_for_pass(some, "a");
    // The second call extends the tags of the same entry, so "some" is drawn in a and c but not in
    // b or the untagged pass.
    pipeline.add_renderable_for_pass(some, "c");
    pipeline.add_renderable(gone);
    pipeline.remove_renderable(gone);

    Renderer renderer;
    // A pass has this tag, yet the pipeline as a renderable answers only to the empty one.
    pipeline.render(renderer, Tag("a"));
    EXPECT_TRUE(log.empty()) << "drawn for another tag";

    pipeline.render(renderer, Tag());
    // Within a pass its own renderable comes first, then the others in the order they were added,
    // hence "own b" before "all b". The removed one never shows up.
    EXPECT_EQ(log, (std::vector<std::string>{"all a", "some a", "own b", "all b", "all c",
                                             "some c", "all -"}));

    // Unlimited again, and still one slot.
    log.clear();
    // Adding it without a tag lifts the limit. It keeps its place after "all" and appears once in
    // each pass; a second entry would show as a doubled line.
    pipeline.add_renderable(some);
    pipeline.render(renderer, Tag());
    EXPECT_EQ(log, (std::vector<std::string>{"all a", "some a", "own b", "all b", "some b",
                                             "all c", "some c", "all -", "some -"}));
}

TEST(Pipeline, FramesOfItsOwnAndOfAView)
{
    std::vector<std::string> log;
    Recorder own("own", log), shared("shared", log);
    Camera camera;
    const auto target = Testing::make_float_target(24, 8);
    View view(target->get_framebuffer());
    EXPECT_EQ(Pipeline(target->get_framebuffer()).get_width(), 24u);
    Pipeline pipeline(view);
    EXPECT_EQ(pipeline.get_width(), 24u);
    EXPECT_EQ(pipeline.get_height(), 8u);
    pipeline.add_pass("a", own);
    pipeline.add_renderable(shared);
    pipeline.set_camera(&camera);
    // Setup runs for all before anything is drawn, and finish only after the drawing. Both the
    // pipeline's own frame and the view's must give this same sequence.
    const std::vector<std::string> frame = {"own setup", "shared setup", "own a",
                                            "shared a",  "own finish",   "shared finish"};
    pipeline.render();
    EXPECT_EQ(log, frame);
    EXPECT_EQ(own.camera, &camera);

    log.clear();
    Camera view_camera;
    // The pipeline still has its own camera set, so the check at the end shows that in a view's
    // frame the view's camera is the one used.
    view.set_camera(&view_camera);
    view.set_content(&pipeline);
    view.render();
    EXPECT_EQ(log, frame);
    EXPECT_EQ(own.camera, &view_camera);
}

TEST(Pipeline, MultisampledPictureReachesTheOutputWithoutEffects)
{
    if (!multisample_4_supported())
        GTEST_SKIP() << "fewer than 4 samples";
    const Testing::Rgba color = {0.25f, 0.5f, 0.75f, 1};
    Testing::Fill fill(color);
    Pipeline pipeline(8, 8);
    pipeline.set_multisample(4);
    pipeline.add_pass(Tag(), fill);
    // The picture goes where an effect would draw: into the output's viewport, its left half.
    const auto output = Testing::make_float_target(8, 8);
    Framebuffer &framebuffer = output->get_framebuffer();
    framebuffer.bind();
    // Clears to zero first, so that a copy reaching beyond the viewport would show in the right
    // half.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    framebuffer.viewport(0, 0, 4, 8);
    Renderer renderer;
    pipeline.render(renderer, Tag());
    EXPECT_EQ(Framebuffer::current(), &framebuffer);
    framebuffer.reset_viewport();
    const Testing::Picture picture = Testing::read_picture(framebuffer);
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            const Testing::Rgba expected = x < 4 ? color : Testing::Rgba{0, 0, 0, 0};
            // Alpha is left out, as the pipeline's targets have none by default. The tolerance is
            // one step of 8 bits: 0.25 is stored as 64/255, about 0.251.
            for (unsigned c = 0; c < 3; ++c)
                ASSERT_NEAR(picture.at(x, y)[c], expected[c], 1.0f / 255)
                    << "pixel " << x << ", " << y << " component " << c;
        }
    }
}

TEST(Pipeline, BrightWhiteStaysWhiteThroughTheEffects)
{
    if (!multisample_4_supported())
        GTEST_SKIP() << "fewer than 4 samples";
    Testing::Fill fill({4, 4, 4, 1});
    Camera camera;
    // Needs floating-point targets: normalised ones would cut the 4 to 1 on the first write, and
    // the effects would never see a value brighter than white.
    Pipeline pipeline(16, 16, true);
    pipeline.set_multisample(4);
    pipeline.add_pass(Tag(), fill);
    pipeline.add_postprocessor_owned(new Bloom(8, 8));
    pipeline.add_postprocessor_owned(new AmbientOcclusion(16, 16));
    pipeline.add_postprocessor_owned(new ColorCurve);
    pipeline.set_camera(&camera);
    const auto output = Testing::make_float_target(16, 16);
    output->get_framebuffer().bind();
    pipeline.render();
    const Testing::Picture picture = Testing::read_picture(output->get_framebuffer());
    // Compared without a tolerance: four times white must end as exactly 1, neither brighter nor
    // darkened by an effect.
    for (const Testing::Rgba &pixel : picture.pixels)
        ASSERT_EQ(pixel, (Testing::Rgba{1, 1, 1, 1}));
}

// Pipelines longer than GL's targets keep their shape within them, each side at least 1; those
// that fit keep their size.
TEST(Pipeline, PipelinesBeyondGLsTargetsKeepTheirShapeWithinThem)
{
    const unsigned side = RenderTarget::get_max_side();
    struct Case {
        unsigned width;
        unsigned height;
        unsigned fitted_width;
        unsigned fitted_height;
    };
    // Sides are rounded to the nearest: side + 1 by 2 scales the 2 to just below 2 and must still
    // give 2. For 4 * side by 1 the short side would be 0.25 and is held at 1.
    const Case cases[] = {{side, 1, side, 1},
                          {1, side, 1, side},
                          {side, side, side, side},
                          {side + 1, 2, side, 2},
                          {2 * side, side, side, side / 2},
                          {side / 2, 2 * side, side / 4, side},
                          {4 * side, 3, side, 1},
                          {4 * side, 1, side, 1},
                          {1, 4 * side, 1, side},
                          {65535, 65535, side, side}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Without effects or samples no target is made, so even the largest sizes take no texture
        // memory.
        const Pipeline pipeline(c.width, c.height);
        EXPECT_EQ(pipeline.get_width(), c.fitted_width);
        EXPECT_EQ(pipeline.get_height(), c.fitted_height);
    }
}

// Clears the left half of the framebuffer that it draws into to one colour, the right half to
// another.
class Halves : public Renderable {
public:
    Halves(const Testing::Rgba &left, const Testing::Rgba &right)
        : left_(left)
        , right_(right)
    {}

    // Measures the bound framebuffer instead of taking a size, as it may be a target of the
    // reduced size. The scissor is needed because glClear ignores the viewport.
    void render(Renderer &, const Tag &) const override
    {
        const Framebuffer &target = *Framebuffer::current();
        const auto width = static_cast<GLsizei>(target.get_width());
        const auto height = static_cast<GLsizei>(target.get_height());
        glEnable(GL_SCISSOR_TEST);
        clear(0, width / 2, height, left_);
        // Takes the remainder, so an odd width is covered too: of 5 columns the left half gets 2
        // and the right 3.
        clear(width / 2, width - width / 2, height, right_);
        glDisable(GL_SCISSOR_TEST);
    }

private:
    static void clear(GLint x, GLsizei width, GLsizei height, const Testing::Rgba &color)
    {
        glScissor(x, 0, width, height);
        glClearColor(color[0], color[1], color[2], color[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    Testing::Rgba left_;
    Testing::Rgba right_;
};

// The picture of a pipeline reduced to fit GL comes through each of its effects, each halving
// it here, and covers the output's viewport.
TEST(Pipeline, AReducedPictureIsStretchedOverTheOutput)
{
    Halves halves({1, 0, 0, 1}, {0, 0, 1, 1});
    // Shared by both rounds: the first uses one curve, the second both, each lowering the exposure
    // by one stop.
    ColorCurve halving[2];
    for (ColorCurve &curve : halving) {
        curve.set_exposure_adjust(-1);
        curve.set_brightness_response(1);
        curve.set_linear();
    }
    for (unsigned n = 1; n <= 2; ++n) {
        SCOPED_TRACE(testing::Message() << n << " effects");
        Pipeline pipeline(2 * RenderTarget::get_max_side(), 4);
        // The 4 rows shrink by the same factor of 2 as the width. This makes sure that the picture
        // below really had to be stretched, from 2 rows to 4.
        ASSERT_EQ(pipeline.get_height(), 2u);
        pipeline.add_pass(Tag(), halves);
        for (unsigned i = 0; i < n; ++i)
            pipeline.add_postprocessor(halving[i]);
        const auto output = Testing::make_float_target(8, 4);
        Framebuffer &framebuffer = output->get_framebuffer();
        framebuffer.bind();
        Renderer renderer;
        pipeline.render(renderer, Tag());
        EXPECT_EQ(Framebuffer::current(), &framebuffer);
        const Testing::Picture picture = Testing::read_picture(framebuffer);
        // One effect leaves 1/2 and two leave 1/4, so an effect that was skipped or ran twice
        // would show in the level.
        const float level = 1.0f / static_cast<float>(1u << n);
        for (unsigned y = 0; y < 4; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                // The halves meet exactly between columns 3 and 4 of the 8, so no pixel is
                // expected to mix the two colours.
                const Testing::Rgba expected =
                    x < 4 ? Testing::Rgba{level, 0, 0, 1} : Testing::Rgba{0, 0, level, 1};
                for (unsigned c = 0; c < 3; ++c)
                    ASSERT_NEAR(picture.at(x, y)[c], expected[c], 2.0f / 255)
                        << "pixel " << x << ", " << y << " component " << c;
            }
        }
    }
}

TEST(Pipeline, FailedTargetsLeaveTheSettingsAsTheyWere)
{
    // The smallest count that is refused.
    const unsigned too_many = Renderbuffer::get_max_samples() + 1;
    Pipeline pipeline(8, 8);
    try {
        pipeline.set_multisample(too_many);
        ADD_FAILURE() << too_many << " samples taken";
    } catch (const std::out_of_range &e) {
        EXPECT_EQ(std::string(e.what()), "Renderbuffer::storage_multisample");
    }
    EXPECT_EQ(pipeline.get_multisample(), 0u);
    EXPECT_EQ(pipeline.get_multisample_target(), nullptr);

    // The targets of the old setting are made again, so that the next frame can draw.
    if (multisample_4_supported()) {
        pipeline.set_multisample(4);
        // Fails from a working setting this time: both the value 4 and a target with 4 samples
        // have to be there afterwards.
        EXPECT_THROW(pipeline.set_multisample(too_many), std::out_of_range);
        EXPECT_EQ(pipeline.get_multisample(), 4u);
        ASSERT_NE(pipeline.get_multisample_target(), nullptr);
        EXPECT_EQ(pipeline.get_multisample_target()->get_samples(), 4u);
        Renderer renderer;
        pipeline.render(renderer, Tag());
    }

    // A pipeline whose targets GL refuses has none to give its effects.
    Testing::EntryPointSwap named(
        glCheckNamedFramebufferStatus,
        +[](GLuint, GLenum) -> GLenum { return GL_FRAMEBUFFER_UNSUPPORTED; });
    // The status can be asked for by name or for the bound framebuffer, so both entry points are
    // replaced. This comes after the checks above, which need targets that GL accepts.
    Testing::EntryPointSwap bound(
        glCheckFramebufferStatus, +[](GLenum) -> GLenum { return GL_FRAMEBUFFER_UNSUPPORTED; });
    std::vector<EffectCall> calls;
    bool owned_deleted = false;
    bool borrowed_deleted = false;
    RecordingEffect borrowed(0, calls, &borrowed_deleted);
    Pipeline refused(8, 8);
    // The first effect is what calls for a target, so the error comes from adding it. The pipeline
    // already owns the effect by then and must delete it, while the borrowed one below must
    // survive.
    EXPECT_THROW(refused.add_postprocessor_owned(new RecordingEffect(1, calls, &owned_deleted)),
                 framebuffer_incomplete);
    EXPECT_TRUE(owned_deleted);
    EXPECT_THROW(refused.add_postprocessor(borrowed), framebuffer_incomplete);
    EXPECT_FALSE(borrowed_deleted);
    EXPECT_EQ(refused.get_n_postprocessors(), 0u);
}

} // namespace
} // namespace Qor::GL
