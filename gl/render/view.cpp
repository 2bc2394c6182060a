/*
 * Draws a content into a framebuffer and keeps the aspect ratio of its cameras in step with the
 * size. Setting or following a camera gives it the ratio at once, and update_aspect passes a new
 * size on to all of them. Cameras and content are held as plain pointers, so they must stay alive
 * while the view may still use them.
 */
#include "gl/render/view.h"

#include "gl/framebuffer.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"

namespace Qor::GL {

namespace {

// The height must not be 0; both callers check that first.
float aspect_of(unsigned width, unsigned height)
{
    return static_cast<float>(width) / static_cast<float>(height);
}

// Back to the window-system framebuffer, also when drawing fails.
class TargetBinding {
public:
    explicit TargetBinding(Framebuffer &target) { target.bind(); }
    TargetBinding(const TargetBinding &) = delete;
    TargetBinding &operator=(const TargetBinding &) = delete;
    ~TargetBinding() { Framebuffer::unbind(); }
};

} // namespace

View::View(Framebuffer &target)
    : target_(target)
{}

View::~View() = default;

unsigned View::get_width() const
{
    return target_.get_width();
}

unsigned View::get_height() const
{
    return target_.get_height();
}

void View::set_camera(Camera *camera)
{
    camera_ = camera;
    if (camera)
        give_aspect(*camera);
}

void View::set_content(Renderable *content)
{
    content_ = content;
}

void View::follow_aspect(Camera &camera)
{
    aspect_followers_.push_back(&camera);
    give_aspect(camera);
}

void View::give_aspect(Camera &camera) const
{
    // Asked through the virtual getters, so a derived view's own size counts.
    const unsigned width = get_width();
    const unsigned height = get_height();
    if (width && height)
        camera.set_aspect_ratio(aspect_of(width, height));
}

void View::update_aspect(unsigned width, unsigned height)
{
    if (!width || !height)
        return;
    const float aspect = aspect_of(width, height);
    if (camera_)
        camera_->set_aspect_ratio(aspect);
    for (Camera *follower : aspect_followers_)
        follower->set_aspect_ratio(aspect);
}

void View::render()
{
    // Declared before the renderer, so it is destroyed after it. An exception from the content
    // skips finish_frame but still unbinds the target.
    TargetBinding binding(target_);
    target_.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!content_)
        return;
    Renderer renderer(camera_);
    content_->setup_frame(renderer);
    content_->render(renderer, Tag());
    content_->finish_frame();
}

} // namespace Qor::GL
