/*
 * Passes members made by a loader into the ownership of the scene, and derives the volume for
 * culling from the renderer's camera and matrix.
 */
#include "gl/render/scene.h"

#include "gl/render/renderer.h"

#include <utility>

namespace Qor::GL {

// ---- loader ----

Scene::Loader::Loader(Scene &scene)
    : CollectionObjectLoader<Scene>(scene)
{}

Scene::Loader::Loader(Scene &scene, DataFile::Collection &collection, InstanceMap *instances)
    : CollectionObjectLoader<Scene>(scene, collection)
    , instances_(instances)
{}

void Scene::Loader::add_member(std::unique_ptr<Renderable> member, const std::string &name)
{
    // Taken before the move empties the pointer; the map entry needs it.
    Renderable &added = *member;
    obj->add_owned(std::move(member));
    if (instances_ && !name.empty())
        (*instances_)[name] = &added;
}

// ---- scene ----

Scene::~Scene() = default;

void Scene::add_owned(std::unique_ptr<Renderable> renderable)
{
    // Makes room first, so that push_back cannot throw after add has made the scene refer to the
    // renderable.
    owned_.reserve(owned_.size() + 1);
    add(*renderable);
    owned_.push_back(std::move(renderable));
}

std::optional<ViewVolume> Scene::get_view_volume(const Renderer &renderer)
{
    const Camera *camera = renderer.get_camera();
    if (!camera)
        return std::nullopt;
    return ViewVolume(*camera, renderer.get_matrix());
}

} // namespace Qor::GL
