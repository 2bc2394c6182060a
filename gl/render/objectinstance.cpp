/*
 * Places a shared object: drawing is handed to the object, which calls back for the level of
 * detail and for the setup that applies this instance's matrix.
 */
#include "gl/render/objectinstance.h"

#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/render/transform.h"

namespace Qor::GL {

ObjectInstance::Loader::Loader(ObjectInstance &instance)
    : ObjectLoader<ObjectInstance>(instance)
{
    add("transform", &Loader::transform);
}

void ObjectInstance::Loader::transform()
{
    // Starts from a new transform, so statements left out do not keep values of the earlier
    // placement. The matrix is set last, so a block that throws leaves the placement unchanged.
    Transform placement;
    Transform::Loader loader(placement);
    load_sub(loader);
    obj->set_matrix(placement.to_matrix());
}

ObjectInstance::ObjectInstance(const Object &object)
    : object_(object)
{}

void ObjectInstance::render(Renderer &renderer, const Tag &tag) const
{
    object_.render(renderer, *this, tag);
}

void ObjectInstance::render(const Tag &tag) const
{
    Renderer renderer;
    render(renderer, tag);
}

void ObjectInstance::setup_render(Renderer &renderer, const Tag &) const
{
    renderer.transform(get_matrix());
}

int ObjectInstance::get_level_of_detail(const Renderer &renderer) const
{
    return renderer.get_object_lod_bias();
}

const void *ObjectInstance::get_instance_key() const
{
    return &object_;
}

const BoundingSphere *ObjectInstance::get_bounding_sphere() const
{
    return object_.get_bounding_sphere();
}

} // namespace Qor::GL
