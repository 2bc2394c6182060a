#ifndef QOR_GL_RENDER_OBJECTINSTANCE_H_
#define QOR_GL_RENDER_OBJECTINSTANCE_H_

#include "datafile/objectloader.h"
#include "gl/render/placedrenderable.h"

namespace Qor::GL {

class Object;

// One placement of a shared object, with the level of detail to draw it at. The object is not
// owned and must outlive the instance.
class ObjectInstance : public PlacedRenderable {
public:
    // "transform" with the statements of a transform (angles in degrees): its matrix replaces
    // the placement.
    class Loader : public DataFile::ObjectLoader<ObjectInstance> {
    public:
        explicit Loader(ObjectInstance &instance);

    private:
        void transform();
    };

    // At the identity placement.
    explicit ObjectInstance(const Object &object);

    const Object &get_object() const { return object_; }

    // The object, drawn through its pass for the tag at this placement.
    void render(Renderer &renderer, const Tag &tag) const override;
    // With a renderer of its own that has no camera.
    virtual void render(const Tag &tag) const;
    // Around the drawing of the object's mesh, inside the pass's state: the first applies the
    // placement to the model-view matrix.
    virtual void setup_render(Renderer &renderer, const Tag &tag) const;
    virtual void finish_render(Renderer &, const Tag &) const {}
    // The renderer's object level-of-detail bias.
    virtual int get_level_of_detail(const Renderer &renderer) const;

    // The object.
    const void *get_instance_key() const override;
    // The object's.
    const BoundingSphere *get_bounding_sphere() const override;

private:
    const Object &object_;
};

} // namespace Qor::GL

#endif
