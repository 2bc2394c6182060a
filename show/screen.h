#ifndef QOR_SHOW_SCREEN_H_
#define QOR_SHOW_SCREEN_H_

#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/texturing.h"
#include "gl/rendertarget.h"

#include <vector>

namespace Qor::DataFile {
class Collection;
}

namespace Qor::GL {
class Mesh;
class Technique;
} // namespace Qor::GL

namespace Qor::Show {

class CodeContent;

// The screen model beside the listing: a mesh that shows two pictures of the current content,
// drawn off-screen in pixel units (640 by 360, origin at the bottom left). The content picture
// accumulates the listing's steps, which are queued as they happen and drawn at the start of
// the next frame; the overlay picture is drawn anew every frame.
class Screen : public GL::Renderable {
public:
    static constexpr unsigned width = 640;
    static constexpr unsigned height = 360;

    // The mesh "screen.mesh" and the technique "screen.tech" of the collection, whose passes
    // find the content picture on texture unit 0 and the overlay picture on unit 1.
    explicit Screen(DataFile::Collection &collection);
    ~Screen() override;

    // Not owned. The pictures keep what they show until the content draws over them.
    void set_content(CodeContent &content);
    // No content; the next frame clears the content picture.
    void clear();
    void queue_step(unsigned iteration, unsigned line);

    // Draws the queued steps into the content picture and the overlay into its picture.
    void setup_frame(GL::Renderer &renderer) override;
    // The mesh through the technique's pass for the tag with both pictures; nothing for a tag
    // the technique has no pass for.
    void render(GL::Renderer &renderer, const GL::Tag &tag) const override;

    GL::RenderTarget &get_content_target() { return content_target; }
    GL::RenderTarget &get_overlay_target() { return overlay_target; }
    const GL::Camera &get_camera() const { return camera; }

private:
    struct Step {
        unsigned iteration;
        unsigned line;
    };

    void draw_pictures(GL::Renderer &renderer);

    GL::RenderTarget content_target;
    GL::RenderTarget overlay_target;
    const GL::Mesh *mesh;
    const GL::Technique *technique;
    GL::Texturing texturing;
    GL::Camera camera;
    CodeContent *content = nullptr;
    std::vector<Step> steps;
};

} // namespace Qor::Show

#endif
