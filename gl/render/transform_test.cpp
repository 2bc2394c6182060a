/*
 * Checks the transform from three sides: composing and decomposing matrices, the setters with
 * their mask and refusals, and the data file keywords. Most expected values are written out by
 * hand or compared with the input that produced them, within a tolerance where trigonometry is
 * involved. The refusal tests set a position first, so that they can tell a transform left alone
 * from one that was reset.
 */
#include "gl/render/transform.h"

#include "datafile/data_error.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Testing::expect_near;
using Testing::load_text;
using Testing::transform_point;

constexpr float pi = std::numbers::pi_v<float>;

// Works in float and apart from Transform::degrees_to_radians, so the last bit may differ from it;
// angles made here are compared within a tolerance.
float radians(float degrees)
{
    return degrees * pi / 180;
}

// The loader writes into the transform it was given, so the result is complete once the text has
// been read.
Transform load(const std::string &text)
{
    Transform t;
    Transform::Loader loader(t);
    load_text(loader, text);
    return t;
}

TEST(Transform, DefaultsComposeToTheIdentity)
{
    const Transform t;
    EXPECT_EQ(t.get_mask(), 0u);
    EXPECT_EQ(t.get_scale(), Vector3(1, 1, 1));
    // Exact on purpose: moving by 0, turning by 0 and scaling by 1 must leave no rounding behind.
    EXPECT_EQ(t.to_matrix(), Matrix());
}

// The composition against the order written out: scale, then X, Y, Z turns, then the move.
TEST(Transform, ComposesScaleThenRotationsThenTranslation)
{
    Transform t;
    t.set_position(Vector3(10, 20, 30));
    t.set_euler(Vector3(radians(90), radians(90), radians(90)));
    t.set_scale(Vector3(2, 3, 4));
    EXPECT_EQ(t.get_mask(), 0x1FFu);
    // (1, 1, 1) scaled: (2, 3, 4); about X by 90: (2, -4, 3); about Y by 90: (3, -4, -2);
    // about Z by 90: (4, 3, -2); moved: (14, 23, 28).
    expect_near(transform_point(t.to_matrix(), Vector3(1, 1, 1)), Vector3(14, 23, 28));

    // One turn alone fixes the direction: a positive quarter turn about Y takes +X to -Z.
    Transform turned;
    turned.set_euler(Vector3(0, radians(90), 0));
    expect_near(transform_point(turned.to_matrix(), Vector3(1, 0, 0)), Vector3(0, 0, -1));
}

// One placement to compose and take apart again, with its angles in degrees for legibility.
struct RoundTrip {
    Vector3 position;
    Vector3 degrees;
    Vector3 scale;
    // With the Y angle at a quarter turn, X and Z turn about one axis and only their
    // difference counts: the angles may come back otherwise, composing to the same placement.
    bool gimbal_lock = false;
};

TEST(Transform, DecomposingAComposedTransformGivesItBack)
{
    // Outside gimbal lock the cases keep Y strictly between -90 and 90, X and Z within half a turn
    // and the scale positive, because from_matrix returns just that form. Angles of (0, 120, 0),
    // for example, would come back as (180, 60, 180): the same rotation, but other numbers.
    const std::vector<RoundTrip> cases = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{1, -2, 3}, {30, 45, 60}, {1, 1, 1}},
        {{0, 0, 0}, {-170, 89, 179}, {2, 0.5f, 3}},
        {{-5, 0, 5}, {120, -60, -150}, {0.25f, 4, 1}},
        {{100, 200, 300}, {10, -89, -10}, {1, 2, 3}},
        {{0, 0, 0}, {0, 90, 0}, {1, 1, 1}, true},
        {{1, 2, 3}, {30, 90, 10}, {1, 1, 1}, true},
        {{0, 0, 0}, {-45, -90, 80}, {2, 3, 4}, true},
        {{-1, 0, 1}, {170, 90, -170}, {0.5f, 1, 2}, true},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(::testing::Message() << "angles " << c.degrees.x() << " "
                                          << c.degrees.y() << " " << c.degrees.z());
        Transform t;
        t.set_position(c.position);
        t.set_euler(Vector3(radians(c.degrees.x()), radians(c.degrees.y()),
                            radians(c.degrees.z())));
        t.set_scale(c.scale);
        const Matrix m = t.to_matrix();
        const Transform back = Transform::from_matrix(m);
        // A matrix can't tell which components were given, so all nine bits are set, even where a
        // value equals its default.
        EXPECT_EQ(back.get_mask(), 0x1FFu);
        // At a quarter turn of Y, the two elements that give the Z angle are both close to 0, so
        // rounding decides it. Y is still determined, and the recomposed matrix covers the rest,
        // scale included.
        if (c.gimbal_lock) {
            EXPECT_NEAR(back.get_euler().y(), t.get_euler().y(), 1e-3f);
            expect_near(back.to_matrix(), m, 1e-4f);
        } else {
            expect_near(back.get_position(), c.position, 1e-4f);
            expect_near(back.get_euler(), t.get_euler(), 1e-3f);
            expect_near(back.get_scale(), c.scale, 1e-4f);
        }
    }
}

TEST(Transform, MirroringComesBackAsHalfTurnsAndANegativeScale)
{
    // The element (0, 0) is -1, so Z becomes a half turn. Undoing it leaves the diagonal (1, -1,
    // 1), which makes X a half turn as well, and undoing that leaves (1, 1, -1). Either sign of a
    // half turn is right, hence the absolute values.
    const Transform t = Transform::from_matrix(Matrix::scaling(Vector3(-1, 1, 1)));
    EXPECT_NEAR(std::abs(t.get_euler().x()), pi, 1e-6f);
    EXPECT_NEAR(t.get_euler().y(), 0, 1e-6f);
    EXPECT_NEAR(std::abs(t.get_euler().z()), pi, 1e-6f);
    expect_near(t.get_scale(), Vector3(1, 1, -1));
}

TEST(Transform, RotationAboutAnAxisSetsOnlyTheAngles)
{
    Transform t;
    // The axis has length 2 to show that it is normalized first; otherwise the matrix would not be
    // a pure rotation.
    t.set_rotation(pi / 2, Vector3(0, 0, 2));
    expect_near(t.get_euler(), Vector3(0, 0, pi / 2));
    EXPECT_EQ(t.get_mask(), static_cast<unsigned>(Transform::EULER));
    EXPECT_EQ(t.get_position(), Vector3());
    EXPECT_EQ(t.get_scale(), Vector3(1, 1, 1));
}

// A text to load and the whole state it must leave, with the angles in degrees. Components the
// text doesn't name are expected at their defaults.
struct LoaderCase {
    std::string text;
    unsigned mask;
    Vector3 position;
    Vector3 degrees;
    Vector3 scale;
};

TEST(Transform, LoaderKeywordsSetTheirComponentsAndBits)
{
    // Statements act in order and a later one replaces only what it names: "scale 2; scale_y 3;"
    // ends as (2, 3, 2) with the mask still 0x1C0. Bits add up across statements, so euler_x and
    // euler_z give 0x008 | 0x020 = 0x028.
    const std::vector<LoaderCase> cases = {
        {"position_x 1; position_y 2; position_z 3;", 0x007, {1, 2, 3}, {}, {1, 1, 1}},
        {"position_y 2.5;", 0x002, {0, 2.5f, 0}, {}, {1, 1, 1}},
        {"position 4 5 6;", 0x007, {4, 5, 6}, {}, {1, 1, 1}},
        {"euler_x 90; euler_z -45;", 0x028, {}, {90, 0, -45}, {1, 1, 1}},
        {"euler 10 20 30;", 0x038, {}, {10, 20, 30}, {1, 1, 1}},
        {"rotation 90 0 0 1;", 0x038, {}, {0, 0, 90}, {1, 1, 1}},
        {"rotation 90 0 0 1; euler_y 30;", 0x038, {}, {0, 30, 90}, {1, 1, 1}},
        {"scale 2;", 0x1C0, {}, {}, {2, 2, 2}},
        {"scale 2; scale_y 3;", 0x1C0, {}, {}, {2, 3, 2}},
        {"scale_z 0.5;", 0x100, {}, {}, {1, 1, 0.5f}},
        {"scale 1 2 3; position_x 7;", 0x1C1, {7, 0, 0}, {}, {1, 2, 3}},
    };
    for (const LoaderCase &c : cases) {
        SCOPED_TRACE(c.text);
        const Transform t = load(c.text);
        EXPECT_EQ(t.get_mask(), c.mask);
        expect_near(t.get_position(), c.position);
        expect_near(t.get_euler(), Vector3(radians(c.degrees.x()), radians(c.degrees.y()),
                                           radians(c.degrees.z())));
        expect_near(t.get_scale(), c.scale);
    }
}

TEST(Transform, DegreesAreConvertedInDoublePrecision)
{
    // Compared exactly, since dividing in double and rounding once to float is the behaviour under
    // test. The second check takes the path through the loader's single component handler.
    EXPECT_EQ(Transform::degrees_to_radians(90.0f),
              static_cast<float>(90.0 / 57.29577951308232));
    EXPECT_EQ(load("euler_x 33;").get_euler().x(), static_cast<float>(33.0 / 57.29577951308232));
}

TEST(Transform, LoaderRefusesAnUnknownArgumentCount)
{
    // The position keyword has only a form with three numbers and euler_x only one with a single
    // number, so no handler fits.
    EXPECT_THROW(load("position 1 2;"), DataFile::data_error);
    EXPECT_THROW(load("euler_x 1 2;"), DataFile::data_error);
}

TEST(Transform, SettersRefuseValuesThatAreNotFiniteAndAnAxisWithoutDirection)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::function<void(Transform &)> set;
        const char *error;
    };
    // The infinite scale goes through the overload with one number, which forwards to the vector
    // one and so reports the same name.
    const Case cases[] = {
        {[&](Transform &t) { t.set_position(Vector3(0, inf, 0)); }, "Transform::set_position"},
        {[&](Transform &t) { t.set_euler(Vector3(0, 0, nan)); }, "Transform::set_euler"},
        {[&](Transform &t) { t.set_rotation(inf, Vector3(0, 0, 1)); }, "Transform::set_rotation"},
        {[](Transform &t) { t.set_rotation(1, Vector3()); }, "Transform::set_rotation"},
        {[&](Transform &t) { t.set_rotation(1, Vector3(nan, 0, 1)); }, "Transform::set_rotation"},
        {[&](Transform &t) { t.set_scale(-inf); }, "Transform::set_scale"},
        {[&](Transform &t) { t.set_scale(Vector3(1, 1, nan)); }, "Transform::set_scale"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Transform t;
        t.set_position(Vector3(1, 2, 3));
        try {
            c.set(t);
            // Doesn't end the test, so the checks of the state below still run for a value that
            // was wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(t.get_mask(), static_cast<unsigned>(Transform::POSITION));
        EXPECT_EQ(t.get_position(), Vector3(1, 2, 3));
        EXPECT_EQ(t.get_euler(), Vector3());
        EXPECT_EQ(t.get_scale(), Vector3(1, 1, 1));
    }
}

// A number beyond the range of float is refused as it is read.
TEST(Transform, LoaderRefusesNumbersThatAreNotFiniteAtTheirLine)
{
    // The largest float is about 3.4e38, so 1e39 fails in the conversion, before a handler of the
    // loader sees it.
    const std::string beyond = "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)";
    const std::string below = "Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)";
    const struct {
        const char *statement;
        std::string error;
    } cases[] = {
        {"position 1e39 0 0;", beyond},
        {"euler 0 -1e39 0;", below},
        {"rotation 90 0 0 0;", "std::invalid_argument (Transform::set_rotation)"},
        {"rotation 1e39 0 0 1;", beyond},
        {"scale 1e39;", beyond},
        {"scale 1 1 -1e39;", below},
        {"position_z 1e39;", beyond},
        {"euler_y -1e39;", below},
        {"scale_x 1e39;", beyond},
    };
    for (const auto &c : cases) {
        Transform t;
        EXPECT_EQ(Testing::load_error(Transform::Loader(t),
                                      std::string("position 1 2 3;\n") + c.statement),
                  "test:2: " + c.error);
        EXPECT_EQ(t.get_mask(), static_cast<unsigned>(Transform::POSITION)) << c.statement;
    }
}

} // namespace
} // namespace Qor::GL
