#ifndef QOR_GL_RENDER_OBJECT_H_
#define QOR_GL_RENDER_OBJECT_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "datafile/collectionobjectloader.h"
#include "gl/render/boundingsphere.h"
#include "gl/render/renderable.h"
#include "gl/resourceobserver.h"

#include <string>
#include <vector>

namespace Qor::GL {

class Mesh;
class ObjectInstance;
class RenderPass;
class Technique;

// A drawable model shared by its instances: levels of detail, each a mesh with the technique
// whose passes draw it, and a bounding sphere around the meshes for culling. Drawn directly it
// uses level 0 and no placement.
class Object : public Renderable, public ResourceObserver, private NonCopyable {
public:
    // The statements of one level: "mesh" and "technique", each by name or inline. A level
    // starts as a copy of the one before, so that it names only what it changes.
    class LodLoader : public DataFile::CollectionObjectLoader<Object> {
    public:
        // std::out_of_range "Object::LodLoader::LodLoader" for a level beyond the next one;
        // invalid_operation with the same message for a level above 0 while level 0 lacks a
        // mesh or a technique.
        LodLoader(Object &object, unsigned level);
        LodLoader(Object &object, unsigned level, DataFile::Collection &collection);

    private:
        void add_keywords();
        void mesh(const std::string &name);
        void mesh_inline();
        void technique(const std::string &name);
        void technique_inline();

        unsigned level_;
    };

    // Level 0, and "level_of_detail" (a level with its statements) and
    // "bounding_sphere_hint" (centre and radius, used while no mesh is loaded). The sphere is
    // computed when the object is read.
    class Loader : public LodLoader {
    public:
        explicit Loader(Object &object);
        Loader(Object &object, DataFile::Collection &collection);

    protected:
        void finish() override;

    private:
        void add_keywords();
        void bounding_sphere_hint(float x, float y, float z, float radius);
        void level_of_detail(unsigned level);
    };

    // One empty level.
    Object();
    // Neither is owned.
    Object(const Mesh *mesh, const Technique *technique);
    ~Object() override;

    unsigned get_n_levels() const { return static_cast<unsigned>(levels_.size()); }
    // Null beyond the last level.
    const Mesh *get_mesh(unsigned level) const;
    const Technique *get_technique(unsigned level) const;
    // Not owned. The level may be the next one, which starts as a copy of the last: errors as
    // for LodLoader, under the setter's name.
    void set_mesh(unsigned level, const Mesh *mesh);
    void set_technique(unsigned level, const Technique *technique);

    // The pass of the level's technique for the tag, null when it has none; std::logic_error
    // "no technique" for a level without a technique.
    const RenderPass *get_pass(const Tag &tag, unsigned level) const;

    // Around the vertices of the loaded meshes of every level, three-component positions or
    // two-component ones at z = 0; unchanged when there are none.
    void update_bounding_sphere();

    const Matrix *get_matrix() const override;
    const BoundingSphere *get_bounding_sphere() const override { return &bounding_sphere_; }

    // Level 0 without a placement.
    void render(Renderer &renderer, const Tag &tag) const override;
    // The instance's level of detail, clamped to the last level (a negative one is the last
    // level too), placed by the instance. Nothing is drawn for a tag the technique has no pass
    // for, nor for a level without a mesh.
    virtual void render(Renderer &renderer, const ObjectInstance &instance, const Tag &tag) const;

    void resource_loaded(Resource &resource) override;
    void resource_removed(Resource &resource) override;

protected:
    // Run around the drawing of the mesh, inside the state that the pass set up.
    virtual void setup_render(Renderer &, const Tag &) const {}
    virtual void finish_render(Renderer &, const Tag &) const {}

private:
    struct DetailLevel {
        RefPtr<const Mesh> mesh;
        RefPtr<const Technique> technique;
    };

    DetailLevel &get_lod(unsigned level, const char *caller);
    // Keeps level 0's mesh observed for its loading, when it has a manager.
    void replace_mesh(unsigned level, RefPtr<const Mesh> mesh);
    void unwatch_mesh();
    void draw(Renderer &renderer, const ObjectInstance *instance, const Tag &tag,
              unsigned level) const;

    std::vector<DetailLevel> levels_;
    BoundingSphere bounding_sphere_;
    bool watching_level0_ = false;
};

} // namespace Qor::GL

#endif
