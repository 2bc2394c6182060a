#ifndef QOR_GL_RENDER_ORDEREDSCENE_H_
#define QOR_GL_RENDER_ORDEREDSCENE_H_

#include "gl/render/scene.h"

#include <vector>

namespace Qor::GL {

// A scene that draws its members in the order they were placed in; a renderable may be placed
// more than once.
class OrderedScene : public Scene {
public:
    // At the end.
    void add(Renderable &renderable) override;
    void remove(Renderable &renderable) override;
    // At the front.
    void prepend(Renderable &renderable);
    // Before the member at position (from 0); at the end for a position past the last member.
    void insert(unsigned position, Renderable &renderable);
    // Before the first entry of member; at the end when member is not in the scene.
    void insert_before(const Renderable &member, Renderable &renderable);

    // Forwarded to every member in order.
    void setup_frame(Renderer &renderer) override;
    void finish_frame() override;
    // Every member in order through the renderer (which skips excluded ones), but those that
    // the renderer's camera cannot see.
    void render(Renderer &renderer, const Tag &tag) const override;

private:
    std::vector<Renderable *> renderables_;
};

} // namespace Qor::GL

#endif
