#ifndef QOR_GL_POSTPROCESS_PIPELINE_H_
#define QOR_GL_POSTPROCESS_PIPELINE_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "gl/render/renderable.h"
#include "gl/render/tag.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

namespace Qor::GL {

class Blend;
class Camera;
class Clipping;
class DepthTest;
class Framebuffer;
class Lighting;
class PostProcessor;
class RenderTarget;
class RenderTargetFormat;
class View;

// The top-level renderable of a view: draws its renderables in an ordered list of tagged
// passes, each with its own render states, then runs the picture through a chain of
// post-processors. With post-processors or multisampling the passes draw into off-screen
// targets of the pipeline's size, the effects ping-pong between two of them, and the last
// effect (or, without one, a copy of the resolved picture) goes to the framebuffer that was
// bound when drawing began. Targets exist only while something needs them. A pipeline larger
// than GL draws into keeps a smaller picture of the same shape and stretches it over the
// output.
class Pipeline : public Renderable, private NonCopyable {
public:
    // One pass: its tag, the states it draws with (borrowed, null for none) and optionally a
    // renderable of its own, drawn before the pipeline's.
    class Pass {
    public:
        Pass(const Tag &tag, Renderable *renderable);

        void set_lighting(const Lighting *lighting) { lighting_ = lighting; }
        void set_depth_test(const DepthTest *depth_test) { depth_test_ = depth_test; }
        void set_blend(const Blend *blend) { blend_ = blend; }
        void set_clipping(const Clipping *clipping) { clipping_ = clipping; }

        const Tag &get_tag() const { return tag_; }
        const Lighting *get_lighting() const { return lighting_; }
        const DepthTest *get_depth_test() const { return depth_test_; }
        const Blend *get_blend() const { return blend_; }
        const Clipping *get_clipping() const { return clipping_; }
        Renderable *get_renderable() const { return renderable_; }

    private:
        Tag tag_;
        const Lighting *lighting_ = nullptr;
        const DepthTest *depth_test_ = nullptr;
        const Blend *blend_ = nullptr;
        const Clipping *clipping_ = nullptr;
        Renderable *renderable_;
    };

    // No target is made before one is needed. A side of 0 counts as 1, so that every target
    // and every effect made for the pipeline's size has a texel. When the longer side is beyond
    // what GL's textures, renderbuffers or viewports take, both sides are scaled down in
    // proportion until it fits (each still at least 1): that is the pipeline's size, and the
    // last effect's picture is blitted over the output.
    Pipeline(unsigned width, unsigned height, bool hdr = false);
    // Of the view's size.
    explicit Pipeline(const View &view);
    // Of the framebuffer's size.
    explicit Pipeline(const Framebuffer &framebuffer);
    ~Pipeline() override;

    // Floating-point colour targets; remakes every target.
    void set_hdr(bool hdr);
    // Colour targets with alpha; remakes every target.
    void set_alpha(bool alpha);
    // The sample count of the target the passes draw into, 0 for none; remakes that target.
    // Above Renderbuffer::get_max_samples: std::out_of_range
    // "Renderbuffer::storage_multisample". A setter whose targets fail keeps its old value
    // and the targets for it.
    void set_multisample(unsigned samples);
    // For render() without arguments; borrowed.
    void set_camera(const Camera *camera) { camera_ = camera; }

    // Appends a pass, without or with a renderable of its own (borrowed), for the caller to
    // give its states; the reference stays valid as long as the pipeline.
    Pass &add_pass(const Tag &tag);
    Pass &add_pass(const Tag &tag, Renderable &renderable);
    // Drawn in every pass, also when it was limited to some passes before. Borrowed.
    void add_renderable(Renderable &renderable);
    // Limits the renderable to the passes of the tags given this way, adding it when it is not
    // in the pipeline yet.
    void add_renderable_for_pass(Renderable &renderable, const Tag &tag);
    // Nothing when it is absent.
    void remove_renderable(Renderable &renderable);
    // Appends an effect to the chain, borrowed. When the targets that it needs cannot be made,
    // it is taken off the chain again and the error passes on.
    void add_postprocessor(PostProcessor &postprocessor);
    // The same, owned: deleted with the pipeline, or at once when it is taken off again.
    // std::invalid_argument "Pipeline::add_postprocessor_owned" for null.
    void add_postprocessor_owned(PostProcessor *postprocessor);

    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }
    bool get_hdr() const { return hdr_; }
    bool get_alpha() const { return alpha_; }
    unsigned get_multisample() const { return samples_; }
    const Camera *get_camera() const { return camera_; }
    const std::list<Pass> &get_passes() const { return passes_; }
    unsigned get_n_postprocessors() const { return static_cast<unsigned>(postproc_.size()); }
    // The ping-pong targets 0 and 1 and the multisample target; null while not needed.
    const RenderTarget *get_target(unsigned index) const { return target_[index].get(); }
    const RenderTarget *get_multisample_target() const { return target_ms_.get(); }

    // Each pass's renderable in pass order, then the pipeline's in their order.
    void setup_frame(Renderer &renderer) override;
    void finish_frame() override;
    // Draws the whole pipeline for the empty tag, nothing for any other. Leaves depth testing
    // and blending off and the renderer without lighting and clipping; the output framebuffer
    // is bound again when there were targets.
    void render(Renderer &renderer, const Tag &tag) const override;
    // One frame with a renderer of its own, with the camera set before.
    void render();

private:
    struct Slot {
        Renderable *renderable;
        // Empty: every pass.
        std::set<Tag> passes;
    };

    // Level 2 remakes every target, level 1 the multisample one, level 0 only makes what is
    // missing.
    void create_targets(unsigned level);
    RenderTargetFormat get_target_format() const;
    // Sets the member and remakes targets of the level, putting the old value and its targets
    // back when that fails.
    template <typename T>
    void change(T &member, T value, unsigned level);
    void restore_targets() noexcept;
    // Takes it off the chain again when its targets fail.
    void append_postprocessor(RefPtr<PostProcessor> postprocessor);
    std::vector<Slot>::iterator find_slot(const Renderable &renderable);
    void draw_passes(Renderer &renderer) const;
    void run_chain(Renderer &renderer, Framebuffer &output) const;
    // The picture of the pipeline's size into the output, stretched to its viewport.
    void copy_to(RenderTarget &picture, Framebuffer &output) const;

    std::list<Pass> passes_;
    const Camera *camera_ = nullptr;
    std::vector<Slot> renderables_;
    std::vector<RefPtr<PostProcessor>> postproc_;
    unsigned width_;
    unsigned height_;
    // Smaller than asked, to fit GL.
    bool reduced_ = false;
    bool hdr_;
    bool alpha_ = false;
    unsigned samples_ = 0;
    std::unique_ptr<RenderTarget> target_[2];
    std::unique_ptr<RenderTarget> target_ms_;
};

} // namespace Qor::GL

#endif
