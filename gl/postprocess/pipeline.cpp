/*
 * Draws a list of passes and sends the picture through a chain of effects to the framebuffer bound
 * when render() starts. With effects or multisampling the passes go to an off-screen target first;
 * otherwise they draw straight into the output. The setters and the adding of effects call
 * create_targets(), which drops targets that no longer fit and makes those that are needed, and
 * render() goes by which targets exist. The size is fixed by the constructor, and a picture too
 * large for a target is reduced and stretched back at the end.
 */
#include "gl/postprocess/pipeline.h"

#include "gl/framebuffer.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/render/blend.h"
#include "gl/render/depthtest.h"
#include "gl/render/renderer.h"
#include "gl/render/view.h"
#include "gl/rendertarget.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <GL/gl.h>

namespace Qor::GL {

namespace {

// The side scaled by limit / longer, rounded, but at least 1.
unsigned scaled_side(unsigned side, unsigned longer, unsigned limit)
{
    // The product is taken in 64 bits, since 300000 * 16384 exceeds 32; half of longer is added to
    // round. With longer 20000 and limit 16384, a side of 10000 becomes 8192 and the longer side
    // exactly the limit. A side of 1 would round to 0, hence the minimum.
    const std::uint64_t scaled = (std::uint64_t(side) * limit + longer / 2) / longer;
    return std::max(static_cast<unsigned>(scaled), 1u);
}

} // namespace

Pipeline::Pass::Pass(const Tag &tag, Renderable *renderable)
    : tag_(tag)
    , renderable_(renderable)
{
}

Pipeline::Pipeline(unsigned width, unsigned height, bool hdr)
    : width_(std::max(width, 1u))
    , height_(std::max(height, 1u))
    , hdr_(hdr)
{
    const unsigned limit = RenderTarget::get_max_side();
    // Taken before either side changes, so that both are scaled by the same ratio.
    const unsigned longer = std::max(width_, height_);
    if (longer <= limit)
        return;
    width_ = scaled_side(width_, longer, limit);
    height_ = scaled_side(height_, longer, limit);
    reduced_ = true;
}

Pipeline::Pipeline(const View &view)
    : Pipeline(view.get_width(), view.get_height())
{
}

Pipeline::Pipeline(const Framebuffer &framebuffer)
    : Pipeline(framebuffer.get_width(), framebuffer.get_height())
{
}

Pipeline::~Pipeline() = default;

// Sets member and rebuilds the targets from the given level. The new value has to be in place
// first because create_targets() reads the members; for the same reason the old one goes back
// before restore_targets().
template <typename T>
void Pipeline::change(T &member, T value, unsigned level)
{
    if (member == value)
        return;
    const T old = std::exchange(member, value);
    try {
        create_targets(level);
    } catch (...) {
        member = old;
        restore_targets();
        throw;
    }
}

// The old settings made their targets before, so this rarely fails; if it does, the caller
// hears of the first failure, and drawing goes without the missing targets.
void Pipeline::restore_targets() noexcept
{
    try {
        create_targets(0);
    } catch (...) {
    }
}

void Pipeline::set_hdr(bool hdr)
{
    // The pixel format is shared by all targets, so level 2 drops them all. The number of samples
    // concerns only the multisampled one, level 1.
    change(hdr_, hdr, 2);
}

void Pipeline::set_alpha(bool alpha)
{
    change(alpha_, alpha, 2);
}

void Pipeline::set_multisample(unsigned samples)
{
    change(samples_, samples, 1);
}

Pipeline::Pass &Pipeline::add_pass(const Tag &tag)
{
    return passes_.emplace_back(tag, nullptr);
}

Pipeline::Pass &Pipeline::add_pass(const Tag &tag, Renderable &renderable)
{
    return passes_.emplace_back(tag, &renderable);
}

std::vector<Pipeline::Slot>::iterator Pipeline::find_slot(const Renderable &renderable)
{
    return std::find_if(renderables_.begin(), renderables_.end(),
                        [&](const Slot &slot) { return slot.renderable == &renderable; });
}

// An empty set of tags means every pass, so adding a known renderable again lifts its restriction
// to certain passes. It keeps its place in the drawing order.
void Pipeline::add_renderable(Renderable &renderable)
{
    const auto slot = find_slot(renderable);
    if (slot != renderables_.end())
        slot->passes.clear();
    else
        renderables_.push_back({&renderable, {}});
}

// Tags add up over several calls. A renderable that was drawn in every pass is from now on drawn
// only in passes with this tag.
void Pipeline::add_renderable_for_pass(Renderable &renderable, const Tag &tag)
{
    auto slot = find_slot(renderable);
    if (slot == renderables_.end()) {
        renderables_.push_back({&renderable, {}});
        slot = std::prev(renderables_.end());
    }
    slot->passes.insert(tag);
}

void Pipeline::remove_renderable(Renderable &renderable)
{
    const auto slot = find_slot(renderable);
    if (slot != renderables_.end())
        renderables_.erase(slot);
}

// The caller keeps ownership, so the effect has to outlive its use here.
void Pipeline::add_postprocessor(PostProcessor &postprocessor)
{
    append_postprocessor(RefPtr<PostProcessor>::unowned(&postprocessor));
}

void Pipeline::add_postprocessor_owned(PostProcessor *postprocessor)
{
    if (!postprocessor)
        throw std::invalid_argument("Pipeline::add_postprocessor_owned");
    append_postprocessor(RefPtr<PostProcessor>(postprocessor));
}

void Pipeline::append_postprocessor(RefPtr<PostProcessor> postprocessor)
{
    // Added before the targets are made, since create_targets() counts the effects: the second one
    // calls for a second target. If that fails, the effect is taken out again.
    postproc_.push_back(std::move(postprocessor));
    try {
        create_targets(0);
    } catch (...) {
        postproc_.pop_back();
        throw;
    }
}

RenderTargetFormat Pipeline::get_target_format() const
{
    static constexpr PixelFormat formats[2][2] = {{RGB, RGBA}, {RGB16F, RGBA16F}};
    return (RenderTargetFormat(OUTPUT_COLOR), formats[hdr_][alpha_], OUTPUT_DEPTH);
}

// Level 2 drops all targets, 1 only the multisampled one, 0 none. Whatever is needed and absent is
// then made, and targets still present are kept. One effect needs one target, or two if the
// picture is reduced.
void Pipeline::create_targets(unsigned level)
{
    if (level >= 2) {
        target_[0].reset();
        target_[1].reset();
    }
    if (level >= 1)
        target_ms_.reset();
    if (postproc_.empty() && !samples_)
        return;
    const RenderTargetFormat format = get_target_format();
    if (!target_[0])
        target_[0] = std::make_unique<RenderTarget>(width_, height_, format);
    // The second target takes what every effect but the last draws, and the last one's as well
    // when the picture is reduced.
    if (!target_[1] && postproc_.size() + (reduced_ ? 1 : 0) >= 2)
        target_[1] = std::make_unique<RenderTarget>(width_, height_, format);
    if (!target_ms_ && samples_)
        target_ms_ = std::make_unique<RenderTarget>(width_, height_, samples_, format);
}

void Pipeline::setup_frame(Renderer &renderer)
{
    // A renderable held by two passes is set up twice, and again if it is also in renderables_.
    // finish_frame() walks the same lists, so the calls match in number.
    for (const Pass &pass : passes_)
        if (pass.get_renderable())
            pass.get_renderable()->setup_frame(renderer);
    for (const Slot &slot : renderables_)
        slot.renderable->setup_frame(renderer);
}

void Pipeline::finish_frame()
{
    for (const Pass &pass : passes_)
        if (pass.get_renderable())
            pass.get_renderable()->finish_frame();
    for (const Slot &slot : renderables_)
        slot.renderable->finish_frame();
}

void Pipeline::render(Renderer &renderer, const Tag &tag) const
{
    // The pipeline draws only for the default tag; for others it does nothing.
    if (tag != Tag())
        return;
    // Looked up before an off-screen target is bound, as that changes the current framebuffer.
    Framebuffer &output = *Framebuffer::current();
    if (target_[0]) {
        // Only the pipeline's own target is cleared. When the passes draw straight into the
        // output, clearing it is left to the caller.
        Framebuffer &framebuffer = (target_ms_ ? target_ms_ : target_[0])->get_framebuffer();
        framebuffer.bind();
        framebuffer.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    draw_passes(renderer);
    // Nothing after the passes inherits their states.
    renderer.set_lighting(nullptr);
    renderer.set_clipping(nullptr);
    DepthTest::unbind();
    Blend::unbind();
    if (!target_[0])
        return;
    // Effects sample the textures of target_[0], so the multisampled picture has to be resolved
    // into it first.
    if (target_ms_)
        target_[0]->blit_from(*target_ms_);
    if (postproc_.empty())
        copy_to(*target_[0], output);
    else
        run_chain(renderer, output);
}

// Where an effect would have drawn its full-screen quad: the output's viewport.
void Pipeline::copy_to(RenderTarget &picture, Framebuffer &output) const
{
    // The viewport holds x, y, width and height, while the blit takes two corners, hence the sums.
    const int *viewport = output.get_viewport();
    const bool scaled = static_cast<unsigned>(viewport[2]) != width_ ||
                        static_cast<unsigned>(viewport[3]) != height_;
    output.blit_from(picture.get_framebuffer(), 0, 0, static_cast<int>(width_),
                     static_cast<int>(height_), viewport[0], viewport[1], viewport[0] + viewport[2],
                     viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT, scaled);
    output.bind();
}

void Pipeline::draw_passes(Renderer &renderer) const
{
    // Every pass sets or unsets all four states, so none carries over from the pass before. Its
    // own renderable comes first, then the shared ones in the order they were added.
    for (const Pass &pass : passes_) {
        if (pass.get_depth_test())
            pass.get_depth_test()->bind();
        else
            DepthTest::unbind();
        if (pass.get_blend())
            pass.get_blend()->bind();
        else
            Blend::unbind();
        renderer.set_lighting(pass.get_lighting());
        renderer.set_clipping(pass.get_clipping());
        if (pass.get_renderable())
            renderer.render(*pass.get_renderable(), pass.get_tag());
        for (const Slot &slot : renderables_)
            if (slot.passes.empty() || slot.passes.count(pass.get_tag()))
                renderer.render(*slot.renderable, pass.get_tag());
    }
}

// Effect i reads target i mod 2 and draws into the other one, the last into the output. A
// reduced picture may be stretched beyond GL's largest viewport, which only a blit reaches: its
// last effect draws into a target as well.
void Pipeline::run_chain(Renderer &renderer, Framebuffer &output) const
{
    // With three effects, 0 reads target 0 and draws into 1, 1 goes back from 1 to 0, and 2 reads
    // 0 and draws into the output. If reduced, 2 draws into target 1, which is n % 2, and that is
    // copied to the output.
    const std::size_t n = postproc_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const RenderTarget &source = *target_[i % 2];
        if (i + 1 < n || reduced_)
            target_[1 - i % 2]->get_framebuffer().bind();
        else
            output.bind();
        postproc_[i]->render(renderer, source.get_target_texture(OUTPUT_COLOR),
                             source.get_target_texture(OUTPUT_DEPTH));
    }
    if (reduced_)
        copy_to(*target_[n % 2], output);
}

// Draws a whole frame as seen by camera_. The other render() calls neither setup_frame() nor
// finish_frame(), so whoever uses it directly has to call them around it.
void Pipeline::render()
{
    Renderer renderer(camera_);
    setup_frame(renderer);
    render(renderer, Tag());
    finish_frame();
}

} // namespace Qor::GL
