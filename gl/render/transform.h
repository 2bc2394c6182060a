#ifndef QOR_GL_RENDER_TRANSFORM_H_
#define QOR_GL_RENDER_TRANSFORM_H_

#include "datafile/objectloader.h"
#include "gl/matrix.h"
#include "linal/vector.h"

#include <cstdint>

namespace Qor::GL {

// A placement taken apart: translation, rotation as angles about X, Y and Z (radians) and
// scale, with a mask of the components that were given. It composes as T * Rz * Ry * Rx * S:
// a point is scaled first, then turned about X, Y and Z, then moved.
class Transform {
public:
    enum ComponentMask : std::uint32_t {
        POSITION_X = 0x001,
        POSITION_Y = 0x002,
        POSITION_Z = 0x004,
        EULER_X = 0x008,
        EULER_Y = 0x010,
        EULER_Z = 0x020,
        SCALE_X = 0x040,
        SCALE_Y = 0x080,
        SCALE_Z = 0x100,
        POSITION = 0x007,
        EULER = 0x038,
        SCALE = 0x1C0
    };

    // Angles in the file are degrees. A single component that is not finite is refused with
    // std::invalid_argument "Transform::Loader::component".
    class Loader : public DataFile::ObjectLoader<Transform> {
    public:
        explicit Loader(Transform &t);

    private:
        // One component, named by its mask bit.
        template <std::uint32_t Bit>
        void component(float value);
        void position(float x, float y, float z);
        void euler(float x, float y, float z);
        void rotation(float angle, float x, float y, float z);
        void scale_uniform(float s);
        void scale(float x, float y, float z);
    };

    // Position 0, angles 0, scale 1, nothing given.
    Transform();

    // Every component given. Shear is dropped; a mirroring matrix comes out as half turns and
    // a negative scale.
    static Transform from_matrix(const Matrix &m);

    // The conversion of every angle read from a data file.
    static float degrees_to_radians(float degrees);

    // Each setter refuses a value that is not finite, and set_rotation an axis without a
    // direction, with std::invalid_argument naming it; the transform is then unchanged.
    void set_position(const LinAl::Vector3 &p);
    void set_euler(const LinAl::Vector3 &angles);
    // The angles of the rotation about the axis (any non-zero length).
    void set_rotation(float angle, const LinAl::Vector3 &axis);
    void set_scale(const LinAl::Vector3 &s);
    void set_scale(float s);

    const LinAl::Vector3 &get_position() const { return position_; }
    const LinAl::Vector3 &get_euler() const { return euler_; }
    const LinAl::Vector3 &get_scale() const { return scale_; }
    std::uint32_t get_mask() const { return mask_; }

    // Components never given contribute their defaults; the mask is not consulted.
    Matrix to_matrix() const;

private:
    LinAl::Vector3 position_;
    LinAl::Vector3 euler_;
    LinAl::Vector3 scale_;
    std::uint32_t mask_ = 0;
};

} // namespace Qor::GL

#endif
