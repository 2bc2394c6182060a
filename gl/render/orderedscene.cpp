/*
 * Keeps a list of pointers to renderables it does not own and walks it in order for frame calls
 * and drawing. A renderable listed twice gets each frame call twice and is drawn twice.
 */
#include "gl/render/orderedscene.h"

#include "gl/render/renderer.h"

#include <algorithm>

namespace Qor::GL {

void OrderedScene::add(Renderable &renderable)
{
    renderables_.push_back(&renderable);
}

void OrderedScene::remove(Renderable &renderable)
{
    // Takes out every entry of the renderable, and does nothing when there is none.
    std::erase(renderables_, &renderable);
}

void OrderedScene::prepend(Renderable &renderable)
{
    renderables_.insert(renderables_.begin(), &renderable);
}

void OrderedScene::insert(unsigned position, Renderable &renderable)
{
    const auto at =
        position < renderables_.size() ? renderables_.begin() + position : renderables_.end();
    renderables_.insert(at, &renderable);
}

void OrderedScene::insert_before(const Renderable &member, Renderable &renderable)
{
    renderables_.insert(std::find(renderables_.begin(), renderables_.end(), &member), &renderable);
}

// By index: a member may add to the scene while it is called.
void OrderedScene::setup_frame(Renderer &renderer)
{
    for (std::size_t i = 0; i < renderables_.size(); ++i)
        renderables_[i]->setup_frame(renderer);
}

void OrderedScene::finish_frame()
{
    for (std::size_t i = 0; i < renderables_.size(); ++i)
        renderables_[i]->finish_frame();
}

void OrderedScene::render(Renderer &renderer, const Tag &tag) const
{
    // Computed once, from the renderer's state on entry, so all members are tested against the
    // same view. Without a camera there is no volume and nothing is culled.
    const std::optional<ViewVolume> volume = get_view_volume(renderer);
    for (std::size_t i = 0; i < renderables_.size(); ++i) {
        const Renderable &member = *renderables_[i];
        if (!volume || !volume->excludes(member))
            renderer.render(member, tag);
    }
}

} // namespace Qor::GL
