#ifndef QOR_GL_ANIMATION_SCENELOADER_H_
#define QOR_GL_ANIMATION_SCENELOADER_H_

#include "gl/render/scene.h"

#include <string>

namespace Qor::GL {

// Scene files with their members: "object" with the name of an object of the collection, and
// optionally the name that the instance map gives the member, makes an animated object of it,
// placed by the statements of its block, which the scene owns.
class SceneLoader : public Scene::Loader {
public:
    explicit SceneLoader(Scene &scene);
    SceneLoader(Scene &scene, DataFile::Collection &collection, InstanceMap *instances = nullptr);

private:
    void add_keywords();
    void object(const std::string &name);
    void named_object(const std::string &name, const std::string &instance);
};

} // namespace Qor::GL

#endif
