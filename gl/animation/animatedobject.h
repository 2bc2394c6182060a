#ifndef QOR_GL_ANIMATION_ANIMATEDOBJECT_H_
#define QOR_GL_ANIMATION_ANIMATEDOBJECT_H_

#include "datafile/derivedobjectloader.h"
#include "gl/animation/keyframe.h"
#include "gl/render/objectinstance.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {

class Matrix;
class ProgramData;

// An object instance with uniform values of its own, animated ones and the pose matrices of an
// armature, which it adds to the renderer's data whenever it is drawn. Only an object whose
// first level's technique has shaders takes them.
class AnimatedObject : public ObjectInstance {
public:
    // "transform" as for any instance, and statements that multiply the placement from the
    // right in file order: "position" x y z, "rotation" in degrees about an axis, "scale" by
    // three factors or one. A statement that would leave the placement not finite, or turn
    // about an axis without a direction, is refused with std::invalid_argument naming it.
    class Loader : public DataFile::DerivedObjectLoader<AnimatedObject, ObjectInstance::Loader> {
    public:
        explicit Loader(AnimatedObject &object);

    private:
        void position(float x, float y, float z);
        void rotation(float angle, float x, float y, float z);
        void scale(float x, float y, float z);
        void scale_uniform(float s);
        void multiply(const Matrix &m, const char *operation);
    };

    explicit AnimatedObject(const Object &object);
    ~AnimatedObject() override;

    // GL::invalid_operation "AnimatedObject::get_shader_data" for an object without shaders.
    ProgramData &get_shader_data();
    const ProgramData &get_shader_data() const;
    // A float, two floats, a three-component vector or four floats by the value's size;
    // GL::invalid_operation without shader data, std::invalid_argument for another size, both
    // "AnimatedObject::set_uniform".
    void set_uniform(const std::string &name, const KeyFrame::AnimatedUniform &value);
    // Uploaded with the others as the matrix array "pose", up to the highest link set; links
    // never set are zero matrices. Nothing happens without shader data.
    void set_pose_matrix(unsigned link, const Matrix &m);

    // The placement, then the shader data.
    void setup_render(Renderer &renderer, const Tag &tag) const override;

private:
    std::vector<float> pose_data_;
    std::unique_ptr<ProgramData> shader_data_;
};

} // namespace Qor::GL

#endif
