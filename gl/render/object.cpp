/*
 * Draws a mesh with the pass that a technique has for a tag, at one of several levels of detail,
 * and keeps a bounding sphere over the meshes of the levels. Setters and loaders obtain a level
 * through get_lod, which lets levels appear only in order. The mesh of level 0 alone is observed
 * through its resource manager, so that one that loads late can still fill an empty sphere. The
 * destructor and each change of that mesh end the observation first.
 */
#include "gl/render/object.h"

#include "datafile/collection.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/render/loadblock.h"
#include "gl/render/mesh.h"
#include "gl/render/objectinstance.h"
#include "gl/render/renderer.h"
#include "gl/render/technique.h"
#include "gl/resourcemanager.h"
#include "linal/vector.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Qor::GL {

namespace {

// Static, so that the pointer get_matrix returns stays valid.
const Matrix identity;

// The positions of a mesh's vertices: three components, or two at z = 0; none without either.
void collect_positions(const Mesh &mesh, std::vector<LinAl::Vector3> &points)
{
    const VertexArray &vertices = mesh.get_vertices();
    int offset = vertices.get_format().offset(VERTEX3);
    // A negative offset means that the format lacks the component.
    const bool flat = offset < 0;
    if (flat)
        offset = vertices.get_format().offset(VERTEX2);
    if (offset < 0)
        return;
    const std::vector<float> &data = vertices.get_data();
    const unsigned stride = vertices.get_stride();
    for (unsigned i = 0; i < vertices.size(); ++i) {
        // Stride and offset count floats: with stride 5 and offset 2, vertex 3 has its position at
        // element 17.
        const float *p = data.data() + i * stride + offset;
        points.emplace_back(p[0], p[1], flat ? 0.0f : p[2]);
    }
}

// The first of the points farthest from origin.
const LinAl::Vector3 &farthest(const std::vector<LinAl::Vector3> &points,
                               const LinAl::Vector3 &origin)
{
    // Needs at least one point; update_bounding_sphere calls enclose only with some.
    const LinAl::Vector3 *best = &points.front();
    float best_distance = -1;
    for (const LinAl::Vector3 &p : points) {
        const LinAl::Vector3 d = p - origin;
        // Squared lengths order the points just as well and save the root.
        const float distance = dot(d, d);
        if (distance > best_distance) {
            best = &p;
            best_distance = distance;
        }
    }
    return *best;
}

// An approximation of the smallest enclosing sphere: the span between a far pair of points,
// grown to take in every point outside it.
BoundingSphere enclose(const std::vector<LinAl::Vector3> &points)
{
    // For points at x = 0, 1 and 4 this finds a = 4 and b = 0, hence centre 2 and radius 2.
    const LinAl::Vector3 a = farthest(points, LinAl::Vector3());
    const LinAl::Vector3 b = farthest(points, a);
    BoundingSphere sphere;
    sphere.center = (a + b) / 2.0f;
    sphere.radius = length(b - a) / 2;
    sphere.empty = false;
    for (const LinAl::Vector3 &p : points) {
        const LinAl::Vector3 d = p - sphere.center;
        const float distance = length(d);
        if (distance > sphere.radius) {
            // Moves the centre towards the point just far enough to keep the opposite side in
            // place. With radius 2 and a point at distance 4 the centre moves by 1 and the radius
            // becomes 3, spanning -2 to 4. The division is sound because distance exceeds a radius
            // that is at least 0.
            sphere.center += d * ((1 - sphere.radius / distance) / 2);
            sphere.radius = (sphere.radius + distance) / 2;
        }
    }
    return sphere;
}

} // namespace

// ---- level loader ----

Object::LodLoader::LodLoader(Object &object, unsigned level)
    : CollectionObjectLoader<Object>(object)
    , level_(level)
{
    // Called for its checks and to create the level, since technique_inline later indexes levels_
    // without a check.
    object.get_lod(level, "Object::LodLoader::LodLoader");
    add_keywords();
}

Object::LodLoader::LodLoader(Object &object, unsigned level, DataFile::Collection &collection)
    : CollectionObjectLoader<Object>(object, collection)
    , level_(level)
{
    object.get_lod(level, "Object::LodLoader::LodLoader");
    add_keywords();
}

void Object::LodLoader::add_keywords()
{
    // Each keyword is added twice, once for the name of a resource in the collection and once for
    // a block that defines it in place.
    add("mesh", &LodLoader::mesh);
    add("mesh", &LodLoader::mesh_inline);
    add("technique", &LodLoader::technique);
    add("technique", &LodLoader::technique_inline);
}

void Object::LodLoader::mesh(const std::string &name)
{
    obj->set_mesh(level_, &get_collection().get<Mesh>(name));
}

void Object::LodLoader::mesh_inline()
{
    auto mesh = std::make_unique<Mesh>();
    Mesh::Loader loader(*mesh);
    load_sub(loader);
    // Reached only when the block has loaded, so a failing one leaves the old mesh. Unlike
    // set_mesh this does not touch the bounding sphere.
    obj->replace_mesh(level_, RefPtr<const Mesh>(mesh.release()));
}

void Object::LodLoader::technique(const std::string &name)
{
    obj->set_technique(level_, &get_collection().get<Technique>(name));
}

void Object::LodLoader::technique_inline()
{
    auto technique = std::make_unique<Technique>();
    load_block<Technique::Loader>(*this, coll, *technique);
    obj->levels_[level_].technique = RefPtr<const Technique>(technique.release());
}

// ---- object loader ----

Object::Loader::Loader(Object &object)
    : LodLoader(object, 0)
{
    // The base constructor has added the level keywords already, which here apply to level 0.
    add_keywords();
}

Object::Loader::Loader(Object &object, DataFile::Collection &collection)
    : LodLoader(object, 0, collection)
{
    add_keywords();
}

void Object::Loader::add_keywords()
{
    add("bounding_sphere_hint", &Loader::bounding_sphere_hint);
    add("level_of_detail", &Loader::level_of_detail);
}

void Object::Loader::finish()
{
    // Positions from loaded meshes replace a hint; it remains when there are none.
    obj->update_bounding_sphere();
}

void Object::Loader::bounding_sphere_hint(float x, float y, float z, float radius)
{
    obj->bounding_sphere_.center = LinAl::Vector3(x, y, z);
    obj->bounding_sphere_.radius = radius;
    // Also keeps resource_loaded from replacing the hint when the mesh arrives later.
    obj->bounding_sphere_.empty = false;
}

void Object::Loader::level_of_detail(unsigned level)
{
    if (coll) {
        LodLoader loader(*obj, level, *coll);
        load_sub(loader);
    } else {
        LodLoader loader(*obj, level);
        load_sub(loader);
    }
}

// ---- object ----

Object::Object()
    : levels_(1)
{}

Object::Object(const Mesh *mesh, const Technique *technique)
    : Object()
{
    set_mesh(0, mesh);
    set_technique(0, technique);
}

Object::~Object()
{
    unwatch_mesh();
}

const Mesh *Object::get_mesh(unsigned level) const
{
    return level < levels_.size() ? levels_[level].mesh.get() : nullptr;
}

const Technique *Object::get_technique(unsigned level) const
{
    return level < levels_.size() ? levels_[level].technique.get() : nullptr;
}

void Object::set_mesh(unsigned level, const Mesh *mesh)
{
    get_lod(level, "Object::set_mesh");
    // The object does not own this mesh, so the caller must keep it alive while it is set.
    replace_mesh(level, RefPtr<const Mesh>::unowned(mesh));
    update_bounding_sphere();
}

void Object::set_technique(unsigned level, const Technique *technique)
{
    get_lod(level, "Object::set_technique").technique = RefPtr<const Technique>::unowned(technique);
}

Object::DetailLevel &Object::get_lod(unsigned level, const char *caller)
{
    // A level equal to the count is allowed and adds one: with two levels, 2 creates the third and
    // 3 throws.
    if (level > levels_.size())
        throw std::out_of_range(caller);
    // Further levels start from a complete level 0, so that a copy has both parts.
    if (level > 0 && (!levels_[0].mesh || !levels_[0].technique))
        throw invalid_operation(caller);
    // The new level copies the last, so setting only its mesh keeps the technique.
    if (level == levels_.size())
        levels_.push_back(levels_.back());
    return levels_[level];
}

void Object::replace_mesh(unsigned level, RefPtr<const Mesh> mesh)
{
    if (level != 0) {
        levels_[level].mesh = std::move(mesh);
        return;
    }
    // Must come before the assignment, because unwatch_mesh finds the observed mesh in levels_[0].
    unwatch_mesh();
    levels_[0].mesh = std::move(mesh);
    // The manager's calls leave the mesh as it is.
    auto *watched = const_cast<Mesh *>(levels_[0].mesh.get());
    // Without a manager nothing is registered and the flag stays false, which tells unwatch_mesh
    // to do nothing.
    if (ResourceManager *manager = watched ? watched->get_manager() : nullptr) {
        manager->observe_resource(*watched, *this);
        watching_level0_ = true;
    }
}

void Object::unwatch_mesh()
{
    if (!watching_level0_)
        return;
    auto *watched = const_cast<Mesh *>(levels_[0].mesh.get());
    watched->get_manager()->unobserve_resource(*watched, *this);
    watching_level0_ = false;
}

const RenderPass *Object::get_pass(const Tag &tag, unsigned level) const
{
    const Technique *technique = levels_.at(level).technique.get();
    if (!technique)
        throw std::logic_error("no technique");
    // A missing pass is normal and gives null, which draw skips; a missing technique throws.
    return technique->has_pass(tag) ? &technique->get_pass(tag) : nullptr;
}

void Object::update_bounding_sphere()
{
    std::vector<LinAl::Vector3> points;
    for (const DetailLevel &level : levels_)
        if (level.mesh && level.mesh->is_loaded())
            collect_positions(*level.mesh, points);
    // Without positions the previous sphere stays, be it a hint or empty.
    if (!points.empty())
        bounding_sphere_ = enclose(points);
}

const Matrix *Object::get_matrix() const
{
    return &identity;
}

void Object::render(Renderer &renderer, const Tag &tag) const
{
    draw(renderer, nullptr, tag, 0);
}

void Object::render(Renderer &renderer, const ObjectInstance &instance, const Tag &tag) const
{
    const auto requested = static_cast<unsigned>(instance.get_level_of_detail(renderer));
    // Clamps to the coarsest level there is: a request for 5 with three levels draws level 2. At
    // least one level exists from construction on.
    draw(renderer, &instance, tag, std::min(requested, get_n_levels() - 1));
}

void Object::draw(Renderer &renderer, const ObjectInstance *instance, const Tag &tag,
                  unsigned level) const
{
    const RenderPass *pass = get_pass(tag, level);
    const Mesh *mesh = levels_[level].mesh.get();
    if (!pass || !mesh)
        return;
    // Scoped, so the state set by the pass and the setup calls ends with this function.
    Renderer::Push push(renderer);
    pass->apply(renderer);
    setup_render(renderer, tag);
    if (instance)
        instance->setup_render(renderer, tag);
    mesh->draw(renderer);
    // Finishing mirrors the setup: the instance came last and leaves first.
    if (instance)
        instance->finish_render(renderer, tag);
    finish_render(renderer, tag);
}

void Object::resource_loaded(Resource &resource)
{
    // A sphere that is already known, by hint or from other levels, is kept.
    if (&resource == levels_[0].mesh.get() && bounding_sphere_.empty)
        update_bounding_sphere();
}

void Object::resource_removed(Resource &resource)
{
    if (&resource == levels_[0].mesh.get())
        watching_level0_ = false;
}

} // namespace Qor::GL
