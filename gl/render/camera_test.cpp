/*
 * Drives a camera through its setters, its matrix and its data file loader, and compares the
 * settings and the matrices derived from them with values worked out by hand. Most tests are
 * tables whose rows hold a function that changes a fresh camera, so a row can set up several
 * values in the order they need. Refusals are checked by copying the camera before the change and
 * comparing afterwards with expect_same. That order matters in the tests too: a near distance of 0
 * is taken only while the volume is orthographic, and look_at starts from the position set so far.
 */
#include "gl/render/camera.h"

#include "datafile/data_error.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;
using Testing::expect_near;

constexpr float pi = std::numbers::pi_v<float>;

void load(Camera &camera, const std::string &text)
{
    // The loader works on the caller's camera and does not reset it, so settings of an earlier
    // load stay in force for the next one.
    Testing::load_text(Camera::Loader(camera), text);
}

// Everything a camera holds, to see that a refused change left all of it.
void expect_same(const Camera &actual, const Camera &expected)
{
    // These comparisons are exact on purpose, as a refused change must not even round a value
    // anew. A float that has become NaN fails as well, even where both cameras hold it, since NaN
    // is not equal to itself.
    EXPECT_EQ(actual.get_field_of_view(), expected.get_field_of_view());
    EXPECT_EQ(actual.get_orthographic_height(), expected.get_orthographic_height());
    EXPECT_EQ(actual.get_aspect_ratio(), expected.get_aspect_ratio());
    EXPECT_EQ(actual.get_near_clip(), expected.get_near_clip());
    EXPECT_EQ(actual.get_far_clip(), expected.get_far_clip());
    EXPECT_EQ(actual.get_position(), expected.get_position());
    EXPECT_EQ(actual.get_look_direction(), expected.get_look_direction());
    EXPECT_EQ(actual.get_up_direction(), expected.get_up_direction());
    EXPECT_EQ(actual.get_matrix(), expected.get_matrix());
    EXPECT_EQ(actual.get_view_matrix(), expected.get_view_matrix());
    // The axis shift and the image rotation are not read by their getters here; a change to them
    // shows in this matrix.
    EXPECT_EQ(actual.get_projection_matrix(), expected.get_projection_matrix());
}

// The depth in normalised device coordinates of a point at distance d in front of a
// perspective camera.
float perspective_depth(float d, float near, float far)
{
    // Gives -1 at the near distance and 1 at the far one, and is not linear between them: with
    // near 1 and far 3, distance 2 gives (3 + 1 - 6 / 2) / 2 = 0.5, not 0. The distance d must not
    // be 0.
    return (far + near - 2 * far * near / d) / (far - near);
}

// Where the view volume puts points, so that each row checks the meaning of a setting rather
// than a formula: h and w are the default half height and half width at distance 1.
TEST(Camera, MatrixTable)
{
    // The field of view is the full vertical angle, pi / 4 by default, so half of it gives the
    // half height, about 0.414. The aspect ratio of 4 / 3 makes the half width about 0.552.
    const float h = std::tan(pi / 8);
    const float w = h * 4 / 3;
    const float depth1 = perspective_depth(1, 0.1f, 10);
    // The axis shift counts in half widths and half heights: a shift of 1 in x moves the range at
    // distance 1 from -w..w to 0..2w, which puts the view axis on the left edge. The image
    // rotation turns the projected image, not the scene: the right edge (1, 0) comes out at (0,
    // 1). Turning the scene first would give w / h = 4 / 3 instead of 1.
    const struct {
        const char *name;
        std::function<void(Camera &)> setup;
        Vector3 world;
        Vector3 expected;
    } cases[] = {
        {"default: top right at distance 1", [](Camera &) {}, Vector3(w, h, -1),
         Vector3(1, 1, depth1)},
        {"default: near centre", [](Camera &) {}, Vector3(0, 0, -0.1f), Vector3(0, 0, -1)},
        {"default: far corner", [](Camera &) {}, Vector3(-10 * w, -10 * h, -10),
         Vector3(-1, -1, 1)},
        {"orthographic 4 by 2", [](Camera &c) { c.set_orthographic(4, 2); },
         Vector3(2, -1, -0.1f), Vector3(1, -1, -1)},
        {"orthographic without a width keeps the aspect",
         [](Camera &c) { c.set_orthographic(0, 2); }, Vector3(4.0f / 3, 1, -10),
         Vector3(1, 1, 1)},
        {"axis shift: the left edge on the view axis",
         [](Camera &c) { c.set_frustum_axis(1, 0); }, Vector3(0, 0, -1),
         Vector3(-1, 0, depth1)},
        {"axis shift: the right edge at the full width",
         [](Camera &c) { c.set_frustum_axis(1, -1); }, Vector3(2 * w, 0, -1),
         Vector3(1, 1, depth1)},
        {"image rotation: right turns to up",
         [](Camera &c) { c.set_frustum_rotation(pi / 2); }, Vector3(w, 0, -1),
         Vector3(0, 1, depth1)},
        {"moved and turned",
         [](Camera &c) {
             // The position comes first because look_at takes its direction from it: from (1, 2,
             // 3) to (5, 2, 3) is along x. The point of this row is then 1 ahead and h above the
             // axis, so it lands on the middle of the top edge.
             c.set_position(Vector3(1, 2, 3));
             c.look_at(Vector3(5, 2, 3));
         },
         Vector3(2, 2 + h, 3), Vector3(0, 1, depth1)},
        {"wide field of view, square",
         [](Camera &c) {
             // Half of pi / 2 has the tangent 1, so the half height equals the distance. At
             // distance 2 the square view reaches from -2 to 2, and (-2, 2, -2) is its top left
             // corner, at depth 0.5 between the clip distances 1 and 3.
             c.set_field_of_view(pi / 2);
             c.set_aspect_ratio(1);
             c.set_depth_clip(1, 3);
         },
         Vector3(-2, 2, -2), Vector3(-1, 1, perspective_depth(2, 1, 3))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        c.setup(camera);
        expect_near(camera.project(c.world), c.expected);
        // The way back needs a wider tolerance, because depth is coarse far out. At distance 10 a
        // step of one unit changes the depth by only about 0.002, so a rounding error of 1e-6 in
        // the depth moves the point by about 5e-4.
        expect_near(camera.unproject(c.expected), c.world, 2e-3f);
    }
}

TEST(Camera, DefaultAndOrthographicMatrices)
{
    Camera camera;
    // A new camera sits at the origin, looks along -z and has y up, which is eye space itself. Its
    // view matrix is therefore the identity exactly, without a tolerance.
    EXPECT_EQ(camera.get_view_matrix(), Matrix());
    EXPECT_EQ(camera.get_matrix(), Matrix());
    expect_near(camera.get_projection_matrix(), Matrix::perspective(pi / 4, 4.0f / 3, 0.1f, 10));

    camera.set_orthographic(4, 2);
    // A field of view of 0 is how the camera tells an orthographic volume from a perspective one;
    // the height then sets the size, and the aspect ratio is the width over the height, 4 / 2 = 2.
    EXPECT_EQ(camera.get_field_of_view(), 0);
    EXPECT_EQ(camera.get_orthographic_height(), 2);
    EXPECT_EQ(camera.get_aspect_ratio(), 2);
    expect_near(camera.get_projection_matrix(), Matrix::ortho(-2, 2, -1, 1, 0.1f, 10));
    // A width of 0 means that the aspect ratio stays: a height of 4 at the ratio 2 gives a width
    // of 8, hence the range -4 to 4 in the matrix below.
    camera.set_orthographic(0, 4);
    EXPECT_EQ(camera.get_aspect_ratio(), 2);

    camera.set_frustum_rotation(pi / 2);
    // The rotation stands to the left of the projection, so it acts on points that are already
    // projected. The other order would turn them before the unequal scales of width and height and
    // so distort the image.
    Matrix rotated = Matrix::rotation(pi / 2, Vector3(0, 0, 1));
    rotated *= Matrix::ortho(-4, 4, -2, 2, 0.1f, 10);
    expect_near(camera.get_projection_matrix(), rotated);
}

TEST(Camera, ObjectMatrixRoundTrip)
{
    Camera camera;
    camera.set_position(Vector3(1, -2, 3));
    // An up direction not at right angles to the look direction.
    camera.set_up_direction(Vector3(0, 1, 1));
    camera.set_look_direction(Vector3(1, 0, -1));
    const Matrix object = camera.get_matrix();
    // The object matrix takes the camera's space to the world and the view matrix goes back, so
    // their product is the identity within rounding.
    expect_near(Matrix(object * camera.get_view_matrix()), Matrix());

    Camera copy;
    // Only the matrix passes to the copy, so the position and both directions have to be recovered
    // from it.
    copy.set_matrix(object);
    expect_near(copy.get_matrix(), object);
    expect_near(copy.get_view_matrix(), camera.get_view_matrix());
    expect_near(copy.get_position(), Vector3(1, -2, 3));
    expect_near(copy.get_look_direction(), camera.get_look_direction());
    // The stored up direction is now the one at right angles to the look direction.
    EXPECT_NEAR(LinAl::dot(copy.get_up_direction(), copy.get_look_direction()), 0, 1e-6f);
    // Taking from (0, 1, 1) its part along the look direction (1, 0, -1) leaves (0.5, 1, 0.5),
    // which points along (1, 2, 1). A matrix holds only this up direction, so the one first given
    // cannot be had back from it.
    expect_near(copy.get_up_direction(), LinAl::normalize(Vector3(1, 2, 1)));
}

TEST(Camera, ProjectAndUnprojectAreInverse)
{
    Camera camera;
    camera.set_position(Vector3(3, 1, -2));
    camera.look_at(Vector3(0, 0, -6));
    // Shift and rotation are both set, so that unproject has to undo the whole projection and not
    // just a symmetric one.
    camera.set_frustum_axis(0.25f, -0.5f);
    camera.set_frustum_rotation(0.3f);
    camera.set_depth_clip(0.5f, 50);
    // The points lie ahead of the camera and between the clip distances, about 4 to 6.5 units out.
    // A point at distance 0 would have no image, as projecting divides by that distance.
    for (const Vector3 &p : {Vector3(0, 0, -6), Vector3(1, 2, -9), Vector3(-1, 0.5f, -4)}) {
        const Vector3 ndc = camera.project(p);
        // The overload for four coordinates must agree exactly with the one for points when w is
        // 1.
        EXPECT_EQ(camera.project(Vector4(p.x(), p.y(), p.z(), 1)), ndc);
        expect_near(camera.unproject(ndc), p, 1e-3f);
        // The result for four coordinates is expected with w back at 1, that is, already divided.
        expect_near(camera.unproject(Vector4(ndc.x(), ndc.y(), ndc.z(), 1)),
                    Vector4(p.x(), p.y(), p.z(), 1), 1e-3f);
    }
}

// A refused value leaves the whole camera as it was, and later values are taken. Values that
// are not finite, or whose matrices overflow, would leave nothing drawn and culling off.
TEST(Camera, RefusedValuesChangeNothing)
{
    // The first text is compared with the message of the exception, so it is the name carried
    // there: set_matrix reports Camera::set_object_matrix. A volume that is finite but has no
    // extent is named by the matrix function, while values that are not finite or overflow are
    // named by the camera's setter. Overflow also strikes finite arguments: a width of 1e30 over a
    // height of 1e-30 would be a ratio of 1e60, far beyond a float.
    const struct {
        const char *setter;
        std::function<void(Camera &)> change;
        // Before the change, if any.
        std::function<void(Camera &)> setup = {};
    } cases[] = {
        {"Matrix::frustum", [](Camera &c) { c.set_depth_clip(0, 10); }},
        {"Matrix::frustum", [](Camera &c) { c.set_depth_clip(5, 5); }},
        {"Matrix::frustum", [](Camera &c) { c.set_aspect_ratio(0); }},
        {"Matrix::ortho", [](Camera &c) { c.set_orthographic(1, 0); }},
        {"Camera::set_field_of_view", [](Camera &c) { c.set_field_of_view(-0.5f); }},
        {"Camera::set_field_of_view", [](Camera &c) { c.set_field_of_view(pi); }},
        {"Camera::set_field_of_view", [](Camera &c) { c.set_field_of_view(NAN); }},
        {"Camera::set_aspect_ratio", [](Camera &c) { c.set_aspect_ratio(INFINITY); }},
        {"Camera::set_aspect_ratio", [](Camera &c) { c.set_aspect_ratio(NAN); }},
        {"Camera::set_depth_clip", [](Camera &c) { c.set_depth_clip(0.1f, INFINITY); }},
        {"Camera::set_depth_clip", [](Camera &c) { c.set_depth_clip(0.1f, 3e38f); }},
        {"Camera::set_orthographic", [](Camera &c) { c.set_orthographic(INFINITY, 1); }},
        {"Camera::set_orthographic", [](Camera &c) { c.set_orthographic(1e30f, 1e-30f); }},
        {"Camera::set_frustum_axis", [](Camera &c) { c.set_frustum_axis(0, NAN); }},
        {"Camera::set_frustum_axis", [](Camera &c) { c.set_frustum_axis(INFINITY, 0); }},
        {"Camera::set_frustum_rotation", [](Camera &c) { c.set_frustum_rotation(-INFINITY); }},
        {"Camera::set_position", [](Camera &c) { c.set_position(Vector3(0, NAN, 0)); }},
        {"Camera::set_object_matrix",
         [](Camera &c) { c.set_matrix(Matrix::translation(Vector3(0, 0, INFINITY))); }},
        {"Camera::set_look_direction",
         [](Camera &c) { c.set_look_direction(Vector3(INFINITY, 0, 0)); }},
        {"Camera::set_look_direction",
         [](Camera &c) { c.set_look_direction(Vector3(1, NAN, 0)); }},
        {"Camera::set_up_direction", [](Camera &c) { c.set_up_direction(Vector3(0, 0, NAN)); }},
        {"Camera::look_at", [](Camera &c) { c.look_at(Vector3(0, -INFINITY, 0)); }},
        {"Camera::set_object_matrix",
         [](Camera &c) {
             Matrix m;
             // This entry belongs to the axes and not to the translation, so the position alone
             // would look finite. The row shows that the axes are checked too.
             m(0, 2) = NAN;
             c.set_matrix(m);
         }},
        // Far out and turned, where the view matrix would overflow: turned, then moved out,
        // or moved out, then turned.
        {"Camera::set_position", [](Camera &c) { c.set_position(Vector3(3e38f, 3e38f, 0)); },
         [](Camera &c) { c.set_look_direction(Vector3(1, 1, 0)); }},
        {"Camera::set_look_direction", [](Camera &c) { c.set_look_direction(Vector3(1, 1, 0)); },
         [](Camera &c) { c.set_position(Vector3(2e38f, 2e38f, 0)); }},
        {"Camera::look_at", [](Camera &c) { c.look_at(Vector3(3e38f, 3e38f, 0)); },
         [](Camera &c) { c.set_position(Vector3(2e38f, 2e38f, 0)); }},
        {"Camera::set_up_direction", [](Camera &c) { c.set_up_direction(Vector3(1, 1, 0)); },
         [](Camera &c) { c.set_position(Vector3(2e38f, 2e38f, 0)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setter);
        Camera camera;
        // Differs from the default of 4 / 3, so a refusal that put the defaults back would be
        // noticed.
        camera.set_aspect_ratio(2);
        if (c.setup)
            c.setup(camera);
        // Taken after the setup, so that the setup's own changes count as the state to be kept.
        const Camera before = camera;
        try {
            c.change(camera);
            // Adds a failure without leaving the test, so the comparison below still shows what
            // the accepted value changed.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.setter);
        }
        expect_same(camera, before);
        // A refusal must not leave the camera stuck. The expected matrix still has the default
        // field of view of pi / 4, which shows that a refused angle did not slip in with these
        // later changes.
        camera.set_depth_clip(1, 2);
        camera.set_aspect_ratio(1);
        expect_near(camera.get_projection_matrix(), Matrix::perspective(pi / 4, 1, 1, 2));
    }

    // An orthographic volume may start at 0; a perspective one then cannot.
    Camera camera;
    camera.set_orthographic(2, 2);
    // The near distance can be 0 only because the volume was made orthographic first. Going back
    // to perspective must then fail and leave the field of view at 0, until the near distance is
    // raised.
    camera.set_depth_clip(0, 1);
    EXPECT_THROW(camera.set_field_of_view(pi / 4), std::invalid_argument);
    EXPECT_EQ(camera.get_field_of_view(), 0);
    camera.set_depth_clip(0.5f, 1);
    camera.set_field_of_view(pi / 4);
    expect_near(camera.get_projection_matrix(), Matrix::perspective(pi / 4, 1, 0.5f, 1));
}

// The copy takes the volume in one step, so also where a setter at a time would pass through
// a volume that is refused (a perspective one with the orthographic near distance 0).
TEST(Camera, CopyProjectionKeepsThePerspectiveAspectShiftAndRotation)
{
    Camera orthographic;
    orthographic.set_orthographic(3, 2);
    // Must follow set_orthographic: a new camera is perspective and would refuse the near distance
    // 0.
    orthographic.set_depth_clip(0, 1);
    Camera perspective;
    perspective.set_field_of_view(pi / 2);
    perspective.set_aspect_ratio(3);
    perspective.set_depth_clip(1, 100);
    // The rows refer to the two cameras above and do not copy them, so each row must copy its
    // target before changing it.
    const struct {
        const char *name;
        const Camera &source;
        const Camera &target;
        std::function<void(Camera &)> same_by_setters;
    } cases[] = {
        {"orthographic into perspective", orthographic, perspective,
         [](Camera &c) {
             // Here the aspect ratio does change, from 3 to 3 / 2, because an orthographic source
             // brings its width along with its height.
             c.set_orthographic(3, 2);
             c.set_depth_clip(0, 1);
         }},
        {"perspective into orthographic", perspective, orthographic,
         [](Camera &c) {
             // The near distance is raised to 1 before the volume turns perspective; in the other
             // order set_field_of_view would meet the near distance 0 and throw. The aspect ratio
             // is left out because the target keeps its own 3 / 2 and does not take the 3 of the
             // source.
             c.set_depth_clip(1, 100);
             c.set_field_of_view(pi / 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera = c.target;
        // The sources have the default position, shift and rotation. Other values here make it
        // visible if the copy takes more than the volume.
        camera.set_position(Vector3(1, 2, 3));
        camera.set_frustum_axis(0.5f, -0.25f);
        camera.set_frustum_rotation(0.3f);
        Camera expected = camera;
        c.same_by_setters(expected);
        camera.copy_projection(c.source);
        expect_same(camera, expected);
        // expect_same does not read these two settings by themselves, so they are checked apart.
        EXPECT_EQ(camera.get_frustum_axis_x(), 0.5f);
        EXPECT_EQ(camera.get_frustum_rotation(), 0.3f);
    }
}

// Directions that give no frame keep the previous one; the matrices stay finite and the camera
// takes the next good direction.
TEST(Camera, DirectionsWithoutAFrameKeepThePreviousOne)
{
    // A frame needs a look and an up direction that are not parallel and have a usable length. The
    // length 1e-30 is not 0, but its square, 1e-60, is 0 as a float. The last two kinds of row use
    // the camera's own position, so nothing but the directions could change.
    const struct {
        const char *name;
        std::function<void(Camera &)> change;
    } cases[] = {
        {"look along up", [](Camera &c) { c.set_look_direction(Vector3(0, 3, 0)); }},
        {"look against up", [](Camera &c) { c.set_look_direction(Vector3(0, -1, 0)); }},
        {"look nowhere", [](Camera &c) { c.set_look_direction(Vector3()); }},
        {"look too short to normalise",
         [](Camera &c) { c.set_look_direction(Vector3(1e-30f, 0, 0)); }},
        {"look at itself", [](Camera &c) { c.look_at(c.get_position()); }},
        {"up along look", [](Camera &c) { c.set_up_direction(Vector3(0, 0, -2)); }},
        {"up nowhere", [](Camera &c) { c.set_up_direction(Vector3()); }},
        {"matrix without axes",
         [](Camera &c) { c.set_matrix(Matrix::translation(c.get_position()).scale(Vector3())); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        camera.set_position(Vector3(1, 2, 3));
        // Kept for an exact comparison: a direction that gives no frame must leave the matrix
        // untouched, not compute it again with other rounding.
        const Matrix view = camera.get_view_matrix();
        c.change(camera);
        EXPECT_EQ(camera.get_look_direction(), Vector3(0, 0, -1));
        EXPECT_EQ(camera.get_up_direction(), Vector3(0, 1, 0));
        EXPECT_EQ(camera.get_view_matrix(), view);
        EXPECT_TRUE(LinAl::is_finite(camera.get_matrix()));

        camera.look_at(Vector3(4, 2, 3));
        expect_near(camera.get_look_direction(), Vector3(1, 0, 0));
        // The camera at (1, 2, 3) now looks along x, so a point 5 units further along x lies at -5
        // on the z axis of the eye space.
        expect_near(Testing::transform_point(camera.get_view_matrix(), Vector3(6, 2, 3)),
                    Vector3(0, 0, -5));
    }
}

// Huge finite directions are scaled before they are normalised, as a light's are; look_at
// also where the point and the position lie at opposite ends of the range of floats.
TEST(Camera, HugeDirectionsAreTaken)
{
    // The square of 1e30 is 1e60, infinite as a float, so a plain normalisation would turn such a
    // direction into zeros. The rows expect unit vectors instead, and the direction that was not
    // set stays at its default.
    const struct {
        const char *name;
        std::function<void(Camera &)> change;
        Vector3 look;
        Vector3 up;
    } cases[] = {
        {"look", [](Camera &c) { c.set_look_direction(Vector3(1e30f, 0, 0)); }, Vector3(1, 0, 0),
         Vector3(0, 1, 0)},
        {"look along the largest floats",
         [](Camera &c) { c.set_look_direction(Vector3(3e38f, -3e38f, 0)); },
         Vector3(std::sqrt(0.5f), -std::sqrt(0.5f), 0), Vector3(0, 1, 0)},
        {"up", [](Camera &c) { c.set_up_direction(Vector3(-2e38f, 0, 0)); }, Vector3(0, 0, -1),
         Vector3(-1, 0, 0)},
        {"look at the far end",
         [](Camera &c) {
             c.set_position(Vector3(-3e38f, 0, 0));
             // The difference of the two points is 6e38, which is infinite as a float although
             // both ends are finite, so the direction has to be found without forming it at full
             // size. The view matrix stays finite, since the camera is only 3e38 from the origin
             // along its own axis.
             c.look_at(Vector3(3e38f, 0, 0));
         },
         Vector3(1, 0, 0), Vector3(0, 1, 0)},
        {"matrix of huge axes",
         [](Camera &c) { c.set_matrix(Matrix::rotation(pi / 2, Vector3(0, 1, 0)).scale(Vector3(1e30f, 1e30f, 1e30f))); },
         Vector3(-1, 0, 0), Vector3(0, 1, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        c.change(camera);
        expect_near(camera.get_look_direction(), c.look);
        expect_near(camera.get_up_direction(), c.up);
        EXPECT_TRUE(LinAl::is_finite(camera.get_view_matrix()));
        // With w = 0 the translation takes no part, so this tests the turn alone, even where the
        // camera stands 3e38 away.
        expect_near(camera.get_view_matrix() * Vector4(c.look.x(), c.look.y(), c.look.z(), 0),
                    Vector4(0, 0, -1, 0));
    }
}

TEST(Camera, LoadsCameraFiles)
{
    Camera camera;
    // Statements take effect in the order they are read. When up_direction comes, the camera still
    // looks along -z, so (0, 0, 2) gives no frame and the default up direction stays. The field of
    // view is in degrees in the file and in radians in the camera: 90 becomes pi / 2.
    load(camera, "position 0 5 10;\n"
                 "up_direction 0 0 2;\n"
                 "look_at 0 5 0;\n"
                 "field_of_view 90;\n"
                 "aspect_ratio 2;\n"
                 "depth_clip 1 100;\n");
    EXPECT_EQ(camera.get_position(), Vector3(0, 5, 10));
    expect_near(camera.get_look_direction(), Vector3(0, 0, -1));
    EXPECT_EQ(camera.get_up_direction(), Vector3(0, 1, 0)) << "along the look direction then";
    EXPECT_EQ(camera.get_field_of_view(), pi / 2);
    expect_near(camera.get_projection_matrix(), Matrix::perspective(pi / 2, 2, 1, 100));

    // Loaded into the same camera, so the clip distances 1 and 100 still hold. After the turn to
    // x, the up direction y is not parallel to the look direction and is taken.
    load(camera, "orthographic 16 9; look_direction 1 0 0; up_direction 0 1 0;");
    EXPECT_EQ(camera.get_field_of_view(), 0);
    EXPECT_EQ(camera.get_orthographic_height(), 9);
    EXPECT_FLOAT_EQ(camera.get_aspect_ratio(), 16.0f / 9);
    EXPECT_EQ(camera.get_look_direction(), Vector3(1, 0, 0));
    load(camera, "look_direction 0 0 -1e30;");
    EXPECT_EQ(camera.get_look_direction(), Vector3(0, 0, -1));

    // Numbers beyond the range of float are refused as they are read.
    const struct {
        const char *text;
        // Only the beginning of the message is compared, so for a statement with too few numbers
        // the row fixes just the place of the error.
        const char *error;
    } refused_files[] = {
        {"field_of_view -30;", "test:1: std::invalid_argument (Camera::set_field_of_view)"},
        {"field_of_view 180;", "test:1: std::invalid_argument (Camera::set_field_of_view)"},
        {"depth_clip 2 1;", "test:1: std::invalid_argument (Matrix::frustum)"},
        {"aspect_ratio 0;", "test:1: std::invalid_argument (Matrix::frustum)"},
        {"position 1 2;", "test:1: "},
        {"aspect_ratio 2;\naspect_ratio 1e39;",
         "test:2: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"depth_clip 0.1 1e39;",
         "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"position 1e39 0 0;",
         "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"orthographic 1e39 1;",
         "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"look_direction 1e39 0 0;",
         "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
        {"up_direction 0 -1e39 0;",
         "test:1: Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)"},
        {"look_at 0 0 1e39;",
         "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    };
    for (const auto &c : refused_files) {
        SCOPED_TRACE(c.text);
        Camera refused;
        // The row with two aspect ratios sets 2 before its second line is refused, and that first
        // line stays in force. Starting at 2 lets one comparison serve for this row as well as for
        // those refused at once.
        refused.set_aspect_ratio(2);
        const Camera before = refused;
        const std::string error = Testing::load_error(Camera::Loader(refused), c.text);
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        expect_same(refused, before);
    }

    // Turned where the view matrix would overflow.
    Camera far;
    EXPECT_EQ(Testing::load_error(Camera::Loader(far), "position 2e38 2e38 0;\n"
                                                       "look_direction 1 1 0;"),
              "test:2: std::invalid_argument (Camera::set_look_direction)");
    EXPECT_EQ(far.get_look_direction(), Vector3(0, 0, -1));
}

} // namespace
} // namespace Qor::GL
