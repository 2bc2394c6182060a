/*
 * Turns each object statement of a scene file into an animated member of the scene; both forms of
 * the statement end in named_object.
 */
#include "gl/animation/sceneloader.h"

#include "datafile/collection.h"
#include "gl/animation/animatedobject.h"
#include "gl/render/object.h"

#include <memory>

namespace Qor::GL {

SceneLoader::SceneLoader(Scene &scene)
    : Scene::Loader(scene)
{
    add_keywords();
}

SceneLoader::SceneLoader(Scene &scene, DataFile::Collection &collection, InstanceMap *instances)
    : Scene::Loader(scene, collection, instances)
{
    add_keywords();
}

void SceneLoader::add_keywords()
{
    add("object", &SceneLoader::object);
    add("object", &SceneLoader::named_object);
}

void SceneLoader::object(const std::string &name)
{
    // The empty name leaves no entry in the instance map.
    named_object(name, "");
}

void SceneLoader::named_object(const std::string &name, const std::string &instance)
{
    auto member = std::make_unique<AnimatedObject>(get_collection().get<Object>(name));
    AnimatedObject::Loader loader(*member);
    // Comes before add_member, so that a block that throws leaves no member and no name.
    load_sub(loader);
    add_member(std::move(member), instance);
}

} // namespace Qor::GL
