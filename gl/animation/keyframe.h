#ifndef QOR_GL_ANIMATION_KEYFRAME_H_
#define QOR_GL_ANIMATION_KEYFRAME_H_

#include "core/refptr.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/objectloader.h"
#include "gl/animation/pose.h"
#include "gl/render/transform.h"

#include <cstdint>
#include <map>
#include <string>

namespace Qor::GL {

class Matrix;

// One stop of an animation: the placement components it fixes, uniform values of one to four
// floats, and optionally an armature pose.
class KeyFrame {
public:
    // A uniform value of size floats; the values beyond the size are 0.
    struct AnimatedUniform {
        explicit AnimatedUniform(unsigned size, float v0 = 0, float v1 = 0, float v2 = 0,
                                 float v3 = 0)
            : size(size)
            , values{v0, v1, v2, v3}
        {}

        std::uint32_t size;
        float values[4];
    };

    using UniformMap = std::map<std::string, AnimatedUniform>;

    // A pose written inline belongs to the keyframe; a named one to the collection.
    class Loader : public DataFile::CollectionObjectLoader<KeyFrame> {
    public:
        explicit Loader(KeyFrame &keyframe);
        Loader(KeyFrame &keyframe, DataFile::Collection &collection);

    private:
        void bind();
        void pose(const std::string &name);
        void pose_inline();
        void transform();
        void uniforms();
        void position(float x, float y, float z);
        void rotation(float angle, float x, float y, float z);
        void scaling_uniform(float s);
        void scaling(float x, float y, float z);
    };

    // The contents of a "uniforms" block: the first value given for a name stays. A value that
    // is not finite is refused with std::invalid_argument "KeyFrame::UniformsLoader::insert".
    class UniformsLoader : public DataFile::ObjectLoader<KeyFrame> {
    public:
        explicit UniformsLoader(KeyFrame &keyframe);

    private:
        void uniform1(const std::string &name, float x);
        void uniform2(const std::string &name, float x, float y);
        void uniform3(const std::string &name, float x, float y, float z);
        void uniform4(const std::string &name, float x, float y, float z, float w);
        void insert(const std::string &name, const AnimatedUniform &value);
    };

    KeyFrame() = default;

    const Transform &get_transform() const { return transform_; }
    const UniformMap &get_uniforms() const { return uniforms_; }
    // Null without a pose.
    const Pose *get_pose() const { return pose_.get(); }

    // The mask comes along.
    void set_transform(const Transform &t) { transform_ = t; }
    // Every component set.
    void set_matrix(const Matrix &m);
    // The pose stays its owner's.
    void set_pose(const Pose &p);
    // Replaces the value of the name; std::invalid_argument "KeyFrame::set_uniform" for a size
    // outside 1 to 4 or a value that is not finite.
    void set_uniform(const std::string &name, const AnimatedUniform &value);

private:
    Transform transform_;
    UniformMap uniforms_;
    RefPtr<const Pose> pose_;
};

} // namespace Qor::GL

#endif
