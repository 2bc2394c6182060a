/*
 * Loads short keyframe texts and checks the transform, uniforms and pose that result, then does
 * the same for the setters. The fixture supplies a collection with a one-link armature and a pose
 * of it for the statements to name. Error cases also check that the keyframe keeps what it held
 * before. Pose cases compare addresses besides matrices, because ownership depends on whether the
 * pose was named or written inline.
 */
#include "gl/animation/keyframe.h"

#include "datafile/data_error.h"
#include "gl/animation/pose.h"
#include "gl/animation/testitems.h"
#include "gl/matrix.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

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

constexpr float pi = std::numbers::pi_v<float>;

void expect_uniform(const KeyFrame &keyframe, const std::string &name, unsigned size,
                    std::vector<float> values)
{
    SCOPED_TRACE(name);
    const auto found = keyframe.get_uniforms().find(name);
    // Guards the dereference below; a failure leaves this helper only, and the calling test goes
    // on.
    ASSERT_NE(found, keyframe.get_uniforms().end());
    EXPECT_EQ(found->second.size, size);
    // The unused places are compared too: size 2 with {1, 2} must be stored as 1, 2, 0, 0.
    values.resize(4, 0.0f);
    EXPECT_EQ(std::vector<float>(found->second.values, found->second.values + 4), values);
}

class KeyFrameTest : public testing::Test {
protected:
    KeyFrameTest()
    {
        items.add_text("arm.arma", "link \"root\" {};");
        // The turn of 1 radian makes the matrix of link 0 differ from the identity, which tells
        // this pose from an unrotated one.
        items.add_text("bent.pose", "armature \"arm.arma\"; link \"root\" { rotation 1 0 0 1; };");
    }

    // May be called repeatedly on one keyframe, to see what a later text replaces. Error messages
    // start with the name "kf".
    void load(KeyFrame &keyframe, const std::string &text)
    {
        KeyFrame::Loader loader(keyframe, items);
        load_text(loader, text, "kf");
    }

    Testing::AnimationItems items;
};

// The mask has three bits each for position, angles and scale, from the lowest up. In the case
// with position_y and scale, 0x002 for y and 0x1C0 for the scale give 0x1C2. Components that a
// text doesn't set are expected at 0, or at 1 for the scale.
struct TransformCase {
    std::string text;
    unsigned mask;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

TEST_F(KeyFrameTest, TransformStatementsSetTheirComponents)
{
    const std::vector<TransformCase> cases = {
        {"position 1 2 3;", 0x007, {1, 2, 3}, {}, {1, 1, 1}},
        {"rotation 180 0 1 0;", 0x038, {}, {0, pi, 0}, {1, 1, 1}},
        {"rotation 90 0 0 1; position 0 0 1;", 0x03F, {0, 0, 1}, {0, 0, pi / 2}, {1, 1, 1}},
        {"scaling 2;", 0x1C0, {}, {}, {2, 2, 2}},
        {"scaling 1 2 3;", 0x1C0, {}, {}, {1, 2, 3}},
        {"transform { position_y 4; scale 3; };", 0x1C2, {0, 4, 0}, {}, {3, 3, 3}},
        {"transform { euler 0 90 0; };", 0x038, {}, {0, pi / 2, 0}, {1, 1, 1}},
    };
    for (const TransformCase &c : cases) {
        SCOPED_TRACE(c.text);
        // A new keyframe for each case, since mask bits of an earlier one would otherwise remain
        // set.
        KeyFrame keyframe;
        load(keyframe, c.text);
        const Transform &t = keyframe.get_transform();
        EXPECT_EQ(t.get_mask(), c.mask);
        expect_near(t.get_position(), c.position);
        expect_near(t.get_scale(), c.scale);
        // A half turn about Y may come back as half turns about X and Z: compare the turns.
        Transform expected;
        expected.set_euler(c.euler);
        Transform turned;
        turned.set_euler(t.get_euler());
        expect_near(turned.to_matrix(), expected.to_matrix());
    }
    // Inside a transform block the statement is called scale; the keyframe's own word scaling is
    // refused there.
    KeyFrame keyframe;
    EXPECT_THROW(load(keyframe, "transform { scaling 2; };"), DataFile::data_error);
}

// A number beyond the range of float is refused as it is read.
TEST_F(KeyFrameTest, NumbersThatAreNotFiniteAreRefusedAtTheirLine)
{
    // The largest finite float is about 3.4e38, so 1e39 doesn't fit.
    const std::string beyond = "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)";
    const std::string below = "Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)";
    const struct {
        const char *text;
        std::string error;
    } cases[] = {
        {"position 1e39 0 0;", "kf:2: " + beyond},
        {"rotation 90 0 0 0;", "kf:2: std::invalid_argument (Transform::set_rotation)"},
        {"rotation -1e39 0 0 1;", "kf:2: " + below},
        {"scaling 1e39;", "kf:2: " + beyond},
        {"scaling 1 -1e39 1;", "kf:2: " + below},
        {"transform {\n  euler_x 1e39;\n};", "kf:3: " + beyond},
        {"uniforms {\n  uniform \"u\" 1 1e39;\n};", "kf:3: " + beyond},
        {"uniforms {\n  uniform4f \"u\" 1 2 3 -1e39;\n};", "kf:3: " + below},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        KeyFrame keyframe;
        try {
            load(keyframe, std::string("position 1 2 3;\n") + c.text);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.what(), c.error);
        }
        expect_near(keyframe.get_transform().get_position(), Vector3(1, 2, 3));
        EXPECT_TRUE(keyframe.get_uniforms().empty());
    }
}

TEST_F(KeyFrameTest, TheFirstValueOfAUniformInAFileStays)
{
    KeyFrame keyframe;
    // The name alone decides, not the number of values: "a" comes with one, two and, in a second
    // block, three floats, and keeps the single 1.
    load(keyframe, "uniforms {"
                   " uniform \"a\" 1; uniform \"a\" 2 3;"
                   " uniform \"b\" 1 2; uniform2f \"c\" 1 2;"
                   " uniform \"d\" 1 2 3; uniform4f \"e\" 1 2 3 4; uniform1f \"f\" 5;"
                   "};"
                   "uniforms { uniform3f \"a\" 7 7 7; };");
    expect_uniform(keyframe, "a", 1, {1});
    expect_uniform(keyframe, "b", 2, {1, 2});
    expect_uniform(keyframe, "c", 2, {1, 2});
    expect_uniform(keyframe, "d", 3, {1, 2, 3});
    expect_uniform(keyframe, "e", 4, {1, 2, 3, 4});
    expect_uniform(keyframe, "f", 1, {5});
}

TEST_F(KeyFrameTest, SettingAUniformReplacesIt)
{
    KeyFrame keyframe;
    keyframe.set_uniform("u", KeyFrame::AnimatedUniform(1, 5));
    keyframe.set_uniform("u", KeyFrame::AnimatedUniform(3, 1, 2, 3));
    expect_uniform(keyframe, "u", 3, {1, 2, 3});
    const float inf = std::numeric_limits<float>::infinity();
    // The first two fail by their size although their values are finite; the others have a valid
    // size and a bad value within it.
    for (const KeyFrame::AnimatedUniform &bad :
         {KeyFrame::AnimatedUniform(0), KeyFrame::AnimatedUniform(5),
          KeyFrame::AnimatedUniform(2, 1, -inf),
          KeyFrame::AnimatedUniform(4, 1, 2, 3, std::numeric_limits<float>::quiet_NaN())}) {
        try {
            keyframe.set_uniform("v", bad);
            ADD_FAILURE() << "a bad value of size " << bad.size << " was taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "KeyFrame::set_uniform");
        }
    }
    EXPECT_EQ(keyframe.get_uniforms().count("v"), 0u);
}

TEST_F(KeyFrameTest, SetMatrixSetsEveryComponent)
{
    KeyFrame keyframe;
    keyframe.set_matrix(Matrix::translation(Vector3(1, 2, 3)));
    // A translation has no rotation and a scale of 1, yet those components count as set too:
    // 0x007, 0x038 and 0x1C0 together make 0x1FF.
    EXPECT_EQ(keyframe.get_transform().get_mask(), 0x1FFu);
    expect_near(keyframe.get_transform().get_position(), Vector3(1, 2, 3));
}

// The sanitizers see a pose deleted twice, or one that nobody deletes.
TEST_F(KeyFrameTest, InlinePosesAreOwnedAndNamedOnesAreNot)
{
    const Pose &named = items.get<Pose>("bent.pose");
    {
        // This keyframe ends with the block, and the named pose is read afterwards to show that it
        // did not go with it.
        KeyFrame keyframe;
        load(keyframe, "pose \"bent.pose\";");
        EXPECT_EQ(keyframe.get_pose(), &named);
    }
    EXPECT_NE(named.get_link_matrix(0), Matrix());

    KeyFrame keyframe;
    load(keyframe, "pose { armature \"arm.arma\"; link \"root\" { rotation 1 0 0 1; }; };"
                   "pose { armature \"arm.arma\"; };");
    ASSERT_NE(keyframe.get_pose(), nullptr);
    // The identity shows that the second inline pose, which has no rotation, replaced the first.
    EXPECT_EQ(keyframe.get_pose()->get_link_matrix(0), Matrix());
    load(keyframe, "pose \"bent.pose\";");
    EXPECT_EQ(keyframe.get_pose(), &named);

    // Declared after the keyframe and so destroyed before it: the keyframe's destructor then holds
    // a pointer to a pose that is gone, and must not delete it.
    Pose outside(items.get<Armature>("arm.arma"));
    keyframe.set_pose(outside);
    EXPECT_EQ(keyframe.get_pose(), &outside);
}

TEST_F(KeyFrameTest, AFailedPoseLeavesThePreviousOne)
{
    KeyFrame keyframe;
    load(keyframe, "pose \"bent.pose\";");
    const Pose *before = keyframe.get_pose();
    // The inline pose fails inside its block, before it is handed over; the named one fails in the
    // lookup, before set_pose is called.
    EXPECT_THROW(load(keyframe, "pose { link \"root\" {}; };"), DataFile::data_error);
    EXPECT_THROW(load(keyframe, "pose \"missing.pose\";"), DataFile::data_error);
    EXPECT_EQ(keyframe.get_pose(), before);

    // Both forms need the collection.
    for (const char *text : {"pose \"bent.pose\";", "pose { };"}) {
        KeyFrame alone;
        // Without a collection even the empty block fails, because its handler asks for the
        // collection before it creates a pose.
        KeyFrame::Loader loader(alone);
        try {
            load_text(loader, text);
            ADD_FAILURE() << text;
        } catch (const DataFile::data_error &e) {
            EXPECT_NE(std::string(e.what()).find("Qor::GL::KeyFrame"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(alone.get_pose(), nullptr);
    }
}

} // namespace
} // namespace Qor::GL
