#ifndef QOR_GL_RENDER_SCENE_H_
#define QOR_GL_RENDER_SCENE_H_

#include "datafile/collectionobjectloader.h"
#include "gl/render/renderable.h"
#include "gl/render/viewvolume.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::GL {

// A renderable that draws others, leaving out those that the camera cannot see. A scene refers
// to its members; those handed to it with add_owned (the ones its loader made) it also owns.
class Scene : public Renderable {
public:
    // Scene files. Members are made by the statements of the library that defines them (the
    // animation library's loader, derived from this one, adds the "object" statement of
    // animated objects); this one gives them to the scene and names them in the instance map.
    class Loader : public DataFile::CollectionObjectLoader<Scene> {
    public:
        using InstanceMap = std::map<std::string, Renderable *>;

        explicit Loader(Scene &scene);
        // The map, if any, gets the members that a statement names.
        Loader(Scene &scene, DataFile::Collection &collection, InstanceMap *instances = nullptr);

    protected:
        // Adds the member to the scene, which then owns it; a name that is not empty replaces
        // the map's entry of that name.
        void add_member(std::unique_ptr<Renderable> member, const std::string &name);

    private:
        InstanceMap *instances_ = nullptr;
    };

    Scene() = default;
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
    // Deletes what it owns.
    ~Scene() override;

    virtual void add(Renderable &renderable) = 0;
    // Every entry of the renderable.
    virtual void remove(Renderable &renderable) = 0;
    // add, and the scene keeps the renderable until it is destroyed itself.
    void add_owned(std::unique_ptr<Renderable> renderable);

protected:
    // What the renderer's camera sees, in the coordinates of the renderer's model-view matrix;
    // nothing without a camera, and then nothing is culled.
    static std::optional<ViewVolume> get_view_volume(const Renderer &renderer);

private:
    std::vector<std::unique_ptr<Renderable>> owned_;
};

} // namespace Qor::GL

#endif
