#ifndef QOR_GL_RENDER_VIEW_H_
#define QOR_GL_RENDER_VIEW_H_

#include <vector>

#include <sigc++/trackable.h>

namespace Qor::GL {

class Camera;
class Framebuffer;
class Renderable;

// Draws frames of a content with a camera into a framebuffer. Cameras that follow the view get
// the aspect ratio of its size. Content and camera may change between frames; the view refers
// to them, and to the framebuffer, without owning them.
class View : public sigc::trackable {
public:
    explicit View(Framebuffer &target);
    View(const View &) = delete;
    View &operator=(const View &) = delete;
    virtual ~View();

    // The framebuffer's size.
    virtual unsigned get_width() const;
    virtual unsigned get_height() const;

    // Also gives the camera the view's aspect ratio. Null draws without a camera: projection
    // and view are the identity.
    void set_camera(Camera *camera);
    Camera *get_camera() const { return camera_; }
    void set_content(Renderable *content);
    Renderable *get_content() const { return content_; }
    // The camera takes the view's aspect ratio now and whenever the view's size changes.
    void follow_aspect(Camera &camera);

    // Clears the framebuffer and draws the content, if any, through a renderer of its own with
    // the camera and the default pass: setup_frame, render, finish_frame.
    virtual void render();

    Framebuffer &get_target() const { return target_; }

protected:
    // The aspect ratio of width by height for the camera and every follower; a size without an
    // area leaves them as they are.
    void update_aspect(unsigned width, unsigned height);

private:
    // The view's aspect ratio, when its size has an area.
    void give_aspect(Camera &camera) const;

    Framebuffer &target_;
    Camera *camera_ = nullptr;
    Renderable *content_ = nullptr;
    std::vector<Camera *> aspect_followers_;
};

} // namespace Qor::GL

#endif
