/*
 * Stores a keyframe's transform, uniforms and pose, and fills them from the statements of a data
 * file. The loader's constructors register a handler for each statement name, and the handlers
 * write straight into the keyframe, so what was read before a failing statement stays. Transform
 * and uniform blocks are read by nested loaders that work on the same keyframe, while an inline
 * pose is built apart and handed over once its block has loaded.
 */
#include "gl/animation/keyframe.h"

#include "datafile/collection.h"
#include "gl/animation/pose.h"
#include "gl/matrix.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Qor::GL {

namespace {

bool is_valid(const KeyFrame::AnimatedUniform &value)
{
    // The size is tested first because it bounds the scan: 5 would read past the four stored
    // floats. Places beyond the size are not looked at.
    return value.size >= 1 && value.size <= 4 &&
           std::all_of(value.values, value.values + value.size,
                       [](float v) { return LinAl::is_finite(v); });
}

} // namespace

void KeyFrame::set_matrix(const Matrix &m)
{
    transform_ = Transform::from_matrix(m);
}

void KeyFrame::set_pose(const Pose &p)
{
    // Only a pointer is kept, so p must live as long as the keyframe uses it.
    pose_ = RefPtr<const Pose>::unowned(&p);
}

void KeyFrame::set_uniform(const std::string &name, const AnimatedUniform &value)
{
    if (!is_valid(value))
        throw std::invalid_argument("KeyFrame::set_uniform");
    uniforms_.insert_or_assign(name, value);
}

KeyFrame::Loader::Loader(KeyFrame &keyframe)
    : DataFile::CollectionObjectLoader<KeyFrame>(keyframe)
{
    bind();
}

KeyFrame::Loader::Loader(KeyFrame &keyframe, DataFile::Collection &collection)
    : DataFile::CollectionObjectLoader<KeyFrame>(keyframe, collection)
{
    bind();
}

void KeyFrame::Loader::bind()
{
    // Handlers that share a name differ in their arguments: a string names a pose of the
    // collection, no argument opens a block.
    add("pose", &Loader::pose);
    add("pose", &Loader::pose_inline);
    add("transform", &Loader::transform);
    add("uniforms", &Loader::uniforms);
    add("position", &Loader::position);
    add("rotation", &Loader::rotation);
    add("scaling", &Loader::scaling_uniform);
    add("scaling", &Loader::scaling);
}

void KeyFrame::Loader::pose(const std::string &name)
{
    obj->set_pose(get_collection().get<Pose>(name));
}

void KeyFrame::Loader::pose_inline()
{
    DataFile::Collection &collection = get_collection();
    // Held here while its block loads: if load_sub throws, the half-read pose is deleted and the
    // keyframe keeps its previous one.
    auto pose = std::make_unique<Pose>();
    Pose::Loader loader(*pose, collection);
    load_sub(loader);
    obj->pose_ = RefPtr<const Pose>(pose.release());
}

void KeyFrame::Loader::transform()
{
    Transform::Loader loader(obj->transform_);
    load_sub(loader);
}

void KeyFrame::Loader::uniforms()
{
    UniformsLoader loader(*obj);
    load_sub(loader);
}

void KeyFrame::Loader::position(float x, float y, float z)
{
    obj->transform_.set_position(LinAl::Vector3(x, y, z));
}

void KeyFrame::Loader::rotation(float angle, float x, float y, float z)
{
    // This statement gives its angle in degrees, while set_rotation takes radians: 180 becomes pi.
    obj->transform_.set_rotation(Transform::degrees_to_radians(angle), LinAl::Vector3(x, y, z));
}

void KeyFrame::Loader::scaling_uniform(float s)
{
    obj->transform_.set_scale(s);
}

void KeyFrame::Loader::scaling(float x, float y, float z)
{
    obj->transform_.set_scale(LinAl::Vector3(x, y, z));
}

KeyFrame::UniformsLoader::UniformsLoader(KeyFrame &keyframe)
    : DataFile::ObjectLoader<KeyFrame>(keyframe)
{
    add("uniform", &UniformsLoader::uniform1);
    add("uniform", &UniformsLoader::uniform2);
    add("uniform", &UniformsLoader::uniform3);
    add("uniform", &UniformsLoader::uniform4);
    add("uniform1f", &UniformsLoader::uniform1);
    add("uniform2f", &UniformsLoader::uniform2);
    add("uniform3f", &UniformsLoader::uniform3);
    add("uniform4f", &UniformsLoader::uniform4);
}

void KeyFrame::UniformsLoader::uniform1(const std::string &name, float x)
{
    insert(name, AnimatedUniform(1, x));
}

void KeyFrame::UniformsLoader::uniform2(const std::string &name, float x, float y)
{
    insert(name, AnimatedUniform(2, x, y));
}

void KeyFrame::UniformsLoader::uniform3(const std::string &name, float x, float y, float z)
{
    insert(name, AnimatedUniform(3, x, y, z));
}

void KeyFrame::UniformsLoader::uniform4(const std::string &name, float x, float y, float z,
                                        float w)
{
    insert(name, AnimatedUniform(4, x, y, z, w));
}

void KeyFrame::UniformsLoader::insert(const std::string &name, const AnimatedUniform &value)
{
    if (!is_valid(value))
        throw std::invalid_argument("KeyFrame::UniformsLoader::insert");
    // emplace leaves an existing entry alone, so the first value also wins across several blocks,
    // unlike in set_uniform.
    obj->uniforms_.emplace(name, value);
}

} // namespace Qor::GL
