/*
 * Checks the culling decisions of ViewVolume in three ways: a table of hand-placed spheres with
 * known answers, renderables that lack a placement or a usable sphere, and a randomised search for
 * wrongly culled spheres. The random test draws cameras, placements and spheres from one seeded
 * generator, then tests points of each culled sphere against the camera's own projection and view
 * matrices, without using the volume's planes. Sampling can show that something visible was culled
 * but not that too much was kept, so a minimum number of culled spheres is required at the end.
 */
#include "gl/render/viewvolume.h"

#include "gl/render/boundingsphere.h"
#include "gl/render/camera.h"
#include "gl/render/placedrenderable.h"
#include "gl/testing/expectnear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

constexpr float pi = std::numbers::pi_v<float>;

BoundingSphere sphere(const Vector3 &center, float radius)
{
    BoundingSphere s;
    s.center = center;
    s.radius = radius;
    // A sphere still marked empty would be kept wherever it lies, and the rows that expect culling
    // would fail.
    s.empty = false;
    return s;
}

// Columns (1, 0, 0), (1, 1, 0), (0, 0, 1), turned so that the direction they stretch most (by
// the golden ratio, more than any column's length) lies along x.
Matrix sheared_along_x()
{
    // The shear stretches most towards (1.618, 1), about 31.7 degrees above x, so turning by minus
    // that angle lays this direction along x.
    Matrix m = Matrix::rotation(-std::atan(2 / (1 + std::sqrt(5.0f))), Vector3(0, 0, 1));
    Matrix shear;
    shear(0, 1) = 1;
    // Multiplying on the right makes the shear act on a point first and the turn second.
    m *= shear;
    return m;
}

TEST(ViewVolume, CullingTable)
{
    // The default camera's half height and half width at distance 5.
    const float h = 5 * std::tan(pi / 8);
    const float w = h * 4 / 3;
    const Matrix place;
    // Two rows traced: a centre 1.2 above the top edge is 1.2 * cos(pi / 8), about 1.11, from the
    // slanted plane, so radius 1 is culled, while a stretch of 2 in y raises the radius to 2 and
    // keeps it. The sheared sphere is centred at 3.55, which is 1.55 beyond the half width 2. It
    // reaches 1.618 and must be kept, although the longest column, 1.414, would cull it; the bound
    // in use is the square root of 3, about 1.73.
    const struct {
        const char *name;
        std::function<void(Camera &)> setup;
        Matrix placement;
        BoundingSphere sphere;
        bool culled;
    } cases[] = {
        {"behind the camera", [](Camera &) {}, place, sphere(Vector3(0, 0, 5), 1), true},
        {"behind the camera, reaching in front", [](Camera &) {}, place,
         sphere(Vector3(0, 0, 5), 6), false},
        {"beyond the far plane", [](Camera &) {}, place, sphere(Vector3(0, 0, -12), 1), true},
        {"beyond the far plane, stretched in z", [](Camera &) {},
         Matrix::scaling(Vector3(1, 1, 3)), sphere(Vector3(0, 0, -4), 1), false},
        {"above the top", [](Camera &) {}, place, sphere(Vector3(0, h + 1.2f, -5), 1), true},
        {"above the top, stretched in y", [](Camera &) {},
         Matrix::translation(Vector3(0, h + 1.2f, -5)).scale(Vector3(1, 2, 1)),
         sphere(Vector3(), 1), false},
        {"shifted volume: right of the centred one",
         [](Camera &c) { c.set_frustum_axis(1, 0); }, place,
         sphere(Vector3(1.6f * w, 0, -5), 0.1f), false},
        {"shifted volume: left of the axis", [](Camera &c) { c.set_frustum_axis(1, 0); },
         place, sphere(Vector3(-0.5f * w, 0, -5), 0.1f), true},
        {"rotated image: a corner turned in",
         [](Camera &c) { c.set_frustum_rotation(pi / 4); }, place,
         sphere(Vector3(1.3f * w, 0, -5), 0.01f), false},
        {"rotated image: a corner turned out",
         [](Camera &c) { c.set_frustum_rotation(pi / 4); }, place,
         sphere(Vector3(1.1f * w, 1.1f * h, -5), 0.01f), true},
        {"orthographic: beside the volume",
         [](Camera &c) { c.set_orthographic(4, 2); }, place, sphere(Vector3(2.5f, 0, -1), 0.4f),
         true},
        {"orthographic: beside the volume, sheared across its edge",
         [](Camera &c) { c.set_orthographic(4, 2); },
         Matrix::translation(Vector3(3.55f, 0, -1)) * sheared_along_x(),
         sphere(Vector3(), 1), false},
        {"orthographic, mirrored: inside the volume",
         [](Camera &c) { c.set_orthographic(-4, -2); }, place,
         sphere(Vector3(1.5f, 0.5f, -1), 0.4f), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        // Setup has to come before the volume is built, because the constructor takes its planes
        // from the projection as it is then.
        c.setup(camera);
        const ViewVolume volume(camera, camera.get_view_matrix());
        EXPECT_EQ(volume.excludes(c.placement, c.sphere), c.culled);
    }
}

TEST(ViewVolume, RenderablesWithoutPlaceOrExtentAreNeverCulled)
{
    class Drawable : public PlacedRenderable {
    public:
        explicit Drawable(const BoundingSphere *sphere)
            : sphere_(sphere)
        {}
        const BoundingSphere *get_bounding_sphere() const override { return sphere_; }
        void render(Renderer &, const Tag &) const override {}

    private:
        // Not owned: the sphere must outlive the drawable. Null stands for a renderable without a
        // bounding sphere.
        const BoundingSphere *sphere_;
    };
    // Leaves get_matrix() as Renderable defines it. Its sphere equals the one that is culled for a
    // placed drawable, so the missing placement alone must keep it.
    class Unplaced : public Renderable {
    public:
        const BoundingSphere *get_bounding_sphere() const override { return &far_away; }
        void render(Renderer &, const Tag &) const override {}
        BoundingSphere far_away = sphere(Vector3(0, 0, 100), 1);
    };

    const Camera camera;
    const ViewVolume volume(camera, camera.get_view_matrix());
    const BoundingSphere behind = sphere(Vector3(0, 0, 100), 1);
    BoundingSphere unknown = behind;
    // Centre and radius stay those of the culled sphere, so only this flag can change the answer.
    unknown.empty = true;
    EXPECT_TRUE(volume.excludes(Drawable(&behind)));
    EXPECT_FALSE(volume.excludes(Drawable(nullptr)));
    EXPECT_FALSE(volume.excludes(Drawable(&unknown)));
    EXPECT_FALSE(volume.excludes(Unplaced()));
}

// Random cameras of both kinds, shifted, rotated and mirrored, and random placements, stretched
// and sheared, of spheres around the edges of what the camera sees: whenever a sphere is culled,
// no point of it may be inside the clip volume of the camera's own matrices.
class RandomScene {
public:
    // The same seed repeats the same scenes with a given standard library; the distributions may
    // produce other numbers with another one.
    explicit RandomScene(unsigned seed)
        : random_(seed)
    {}

    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }

    // Three independent normal values favour no direction, so the normalised vector is spread
    // evenly over the unit sphere. Very short vectors are drawn again, as normalising them would
    // divide by almost zero.
    Vector3 direction()
    {
        std::normal_distribution<float> normal;
        for (;;) {
            const Vector3 v(normal(random_), normal(random_), normal(random_));
            if (LinAl::length(v) > 1e-3f)
                return LinAl::normalize(v);
        }
    }

    Camera camera()
    {
        Camera camera;
        // About one camera in five is mirrored, through a negative aspect ratio or a negative
        // orthographic width.
        const float sign = uniform(0, 1) < 0.2f ? -1.0f : 1.0f;
        if (uniform(0, 1) < 0.5f) {
            camera.set_field_of_view(uniform(0.1f, 2.8f));
            camera.set_aspect_ratio(sign * uniform(0.3f, 3));
            const float near = uniform(0.05f, 2);
            // The factor of at least 2 keeps the far distance beyond the near one, and both
            // positive, as a perspective projection needs. The orthographic branch adds an offset
            // instead, since its near distance may be negative or zero.
            camera.set_depth_clip(near, near * uniform(2, 100));
        } else {
            camera.set_orthographic(sign * uniform(0.5f, 20), uniform(0.5f, 20));
            const float near = uniform(-5, 5);
            camera.set_depth_clip(near, near + uniform(0.5f, 50));
        }
        if (uniform(0, 1) < 0.5f) {
            camera.set_frustum_axis(uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f));
            camera.set_frustum_rotation(uniform(-pi, pi));
        }
        camera.set_position(direction() * uniform(0, 20));
        camera.set_up_direction(direction());
        camera.set_look_direction(direction());
        return camera;
    }

    // The axes of a placement: turned, stretched and sometimes sheared.
    Matrix axes()
    {
        Matrix m = Matrix::rotation(uniform(-pi, pi), direction());
        m.scale(Vector3(uniform(0.2f, 4), uniform(0.2f, 4), uniform(0.2f, 4)));
        // The shear leaves the axes no longer at right angles, so the longest axis may understate
        // the stretch and the row sum bound is put to the test.
        if (uniform(0, 1) < 0.3f) {
            Matrix shear;
            shear(0, 1) = uniform(-2, 2);
            shear(1, 2) = uniform(-2, 2);
            m *= shear;
        }
        return m;
    }

    // A point of the camera's view volume.
    Vector3 seen_point(const Camera &camera)
    {
        return camera.unproject(Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
    }

    // A point of the ball, as often on its surface as inside.
    Vector3 ball_point(const BoundingSphere &s)
    {
        // The cube root spreads the inner points evenly by volume: a draw of 0.125 gives half the
        // radius, which encloses one eighth of the ball. Surface points get half the draws because
        // they are the first to reach into the view.
        const float fraction = uniform(0, 1) < 0.5f ? 1.0f : std::cbrt(uniform(0, 1));
        return s.center + direction() * (s.radius * fraction);
    }

private:
    std::mt19937 random_;
};

// Applies the clip test to one point, each coordinate between -w and w, with w shrunk slightly: at
// w = 10 a coordinate must stay below 9.999. A point on the very edge therefore counts as unseen
// and cannot cause a false failure.
bool is_visible(const Matrix &clip_from_object, const Vector3 &p)
{
    const Vector4 c = clip_from_object * Vector4(p.x(), p.y(), p.z(), 1);
    // Well inside, so that rounding cannot decide.
    const float w = c.w() * (1 - 1e-4f);
    return c.w() > 0 && std::abs(c.x()) < w && std::abs(c.y()) < w && std::abs(c.z()) < w;
}

TEST(ViewVolume, NothingVisibleIsCulled)
{
    RandomScene scene(47);
    // 60 cameras with 60 spheres each make 3600 tries, so the last check wants more than 360
    // culled. The total is counted in the loop header, which the continue for kept spheres still
    // reaches.
    unsigned culled = 0;
    unsigned total = 0;
    for (unsigned i = 0; i < 60; ++i) {
        const Camera camera = scene.camera();
        const ViewVolume volume(camera, camera.get_view_matrix());
        Matrix clip_from_world = camera.get_projection_matrix();
        clip_from_world *= camera.get_view_matrix();
        for (unsigned j = 0; j < 60; ++j, ++total) {
            const BoundingSphere s =
                sphere(Vector3(scene.uniform(-1, 1), scene.uniform(-1, 1), scene.uniform(-1, 1)),
                       scene.uniform(0.05f, 2));
            const Matrix axes = scene.axes();
            // The centre lands up to four radii, scaled by the first axis, from a point in view.
            // This gives a mix of spheres inside, across and outside the edges.
            const float reach = 4 * s.radius * LinAl::length(axes.column(0)) *
                                scene.uniform(0, 1);
            const Vector3 target = scene.seen_point(camera) + scene.direction() * reach;
            const Vector3 placed_center = Testing::transform_point(axes, s.center);
            // Moving by the target minus the already turned and stretched centre puts the sphere's
            // centre exactly on the target, whatever the axes do to it.
            Matrix placement = Matrix::translation(target - placed_center);
            placement *= axes;
            if (!volume.excludes(placement, s))
                continue;
            ++culled;
            Matrix clip_from_object = clip_from_world;
            clip_from_object *= placement;
            for (unsigned k = 0; k < 300; ++k) {
                const Vector3 p = scene.ball_point(s);
                if (is_visible(clip_from_object, p)) {
                    ADD_FAILURE() << "camera " << i << ", sphere " << j << ": culled, but ("
                                  << p.x() << ", " << p.y() << ", " << p.z() << ") is seen";
                    // One visible point proves the mistake, so further points of this sphere would
                    // only repeat the message.
                    break;
                }
            }
        }
    }
    // Not a culler that keeps everything.
    EXPECT_GT(culled, total / 10);
}

} // namespace
} // namespace Qor::GL
