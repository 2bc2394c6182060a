/*
 * Turns links by direct calls and through files, and checks the matrices against points worked out
 * by hand or against a second pose. The fixture's armature has a root, its child and a separate
 * link at index 4, so the table also has entries that no link uses. Refused calls are checked for
 * their message and for leaving the matrices as they were.
 */
#include "gl/animation/pose.h"

#include "core/key_error.h"
#include "datafile/data_error.h"
#include "datafile/no_collection.h"
#include "gl/animation/armature.h"
#include "gl/animation/testitems.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Testing::expect_near;
using Testing::load_text;
using Testing::transform_point;

constexpr float pi = std::numbers::pi_v<float>;

class PoseTest : public testing::Test {
protected:
    PoseTest()
    {
        // The root gets index 0 and the child 1, so 2 and 3 stay without a link. The bases lie off
        // the origin, so a turn about the origin instead of the base would show.
        items.add_text("arm.arma", "link \"root\" { base 1 0 0; };"
                                   "link \"child\" { parent \"root\"; base 0 1 0; };"
                                   "link \"spare\" { index 4; };");
    }

    const Armature &armature() { return items.get<Armature>("arm.arma"); }

    Pose load(const std::string &text)
    {
        Pose pose;
        Pose::Loader loader(pose, items);
        load_text(loader, text, "pose");
        // The copy still points to the armature in the fixture's collection, so it can be used for
        // the rest of the test.
        return pose;
    }

    Testing::AnimationItems items;
};

TEST_F(PoseTest, EntriesReachTheLargestLinkIndex)
{
    Pose pose(armature());
    EXPECT_EQ(pose.get_armature(), &armature());
    EXPECT_EQ(pose.get_link_matrix(4), Matrix());
    try {
        pose.get_link_matrix(5);
        ADD_FAILURE() << "an entry beyond the largest index";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Pose::get_link_matrix");
    }
    // A second armature is refused even when it is the same one.
    EXPECT_THROW(pose.set_armature(armature()), invalid_operation);

    // An armature without links still gives one entry, as its largest index counts as 0. It is
    // declared before the pose, which keeps a pointer to it.
    const Armature empty;
    const Pose lone(empty);
    EXPECT_EQ(lone.get_link_matrix(0), Matrix());
    EXPECT_THROW(lone.get_link_matrix(1), std::out_of_range);
}

TEST_F(PoseTest, RotationsKeepTheBasePointAndFollowTheParent)
{
    Pose pose(armature());
    pose.rotate_link(0, pi / 2, Vector3(0, 0, 1));
    const Matrix parent = pose.get_link_matrix(0);
    // A root link's matrix is its own rotation about its base (1, 0, 0).
    expect_near(transform_point(parent, Vector3(1, 0, 0)), Vector3(1, 0, 0));
    // The point lies 1 along X from the base, and a quarter turn about Z puts it 1 along Y from
    // there.
    expect_near(transform_point(parent, Vector3(2, 0, 0)), Vector3(1, 1, 0));

    // Two eighth turns must add up to the quarter turn made in one step below.
    pose.rotate_link(1, pi / 4, Vector3(0, 0, 1));
    pose.rotate_link(1, pi / 4, Vector3(0, 0, 1));
    Pose once(armature());
    // The root of this pose is not turned, so the child's matrix holds its own rotation alone. The
    // axis of length 2 must give the same turn as a unit axis.
    once.rotate_link(1, pi / 2, Vector3(0, 0, 2));
    // Only the child's own turn: its base stays, (0, 2, 0) goes to (-1, 1, 0).
    const Matrix local = once.get_link_matrix(1);
    expect_near(transform_point(local, Vector3(0, 1, 0)), Vector3(0, 1, 0));
    expect_near(transform_point(local, Vector3(0, 2, 0)), Vector3(-1, 1, 0));
    // The child's own rotation acts on a point first and the parent's matrix second, hence this
    // order of the product.
    expect_near(pose.get_link_matrix(1), Matrix(parent * local));

    // Turning the parent afterwards leaves the child as it was.
    const Matrix child = pose.get_link_matrix(1);
    pose.rotate_link(0, pi / 3, Vector3(1, 0, 0));
    EXPECT_EQ(pose.get_link_matrix(1), child);
}

TEST_F(PoseTest, RotatingRefusesIndicesWithoutALink)
{
    Pose pose(armature());
    try {
        // The largest index is 4, so 5 is the first one beyond the table.
        pose.rotate_link(5, 1, Vector3(0, 0, 1));
        ADD_FAILURE() << "rotated beyond the entries";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Pose::rotate_link");
    }
    // Index 3 has an entry but no link.
    EXPECT_THROW(pose.rotate_link(3, 1, Vector3(0, 0, 1)), key_error);
    EXPECT_EQ(pose.get_link_matrix(3), Matrix());
}

TEST_F(PoseTest, RotatingRefusesAnAngleOrAxisThatIsNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    Pose pose(armature());
    // Starting from a turned link tells a matrix left alone from one reset to the identity.
    pose.rotate_link(1, 1, Vector3(0, 0, 1));
    const Matrix turned = pose.get_link_matrix(1);
    // An infinite angle, an axis of length 0 and an axis with an infinite component, each with the
    // other argument valid.
    for (const auto &[angle, axis] : {std::pair{inf, Vector3(0, 0, 1)}, std::pair{1.0f, Vector3()},
                                      std::pair{1.0f, Vector3(0, -inf, 0)}}) {
        try {
            pose.rotate_link(1, angle, axis);
            ADD_FAILURE() << "rotated by " << angle;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Pose::rotate_link");
        }
        EXPECT_EQ(pose.get_link_matrix(1), turned);
    }
}

TEST_F(PoseTest, FileRotationsAreRadiansAndAccumulate)
{
    // Two blocks for the same link add to one entry, as a single block with both rotations would.
    const Pose pose = load("armature \"arm.arma\";"
                           "link \"child\" { rotation 0.5 0 0 1; };"
                           "link \"child\" { rotation 90 0 0 1; };");
    Pose expected(armature());
    expected.rotate_link(1, 0.5f, Vector3(0, 0, 1));
    // The 90 counts as radians, a little over 14 full turns; read as degrees it would be a quarter
    // turn and the matrices would differ.
    expected.rotate_link(1, 90.0f, Vector3(0, 0, 1));
    expect_near(pose.get_link_matrix(1), expected.get_link_matrix(1));
    EXPECT_EQ(pose.get_link_matrix(0), Matrix()); // never named
}

TEST_F(PoseTest, FileErrors)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // Each message only has to occur somewhere in the error text. Where it includes "pose:3", the
    // line breaks put the rotation on the third line, so the reported line is checked too.
    const Case cases[] = {
        {"link \"root\" {};", "Armature must be specified first"},
        {"armature \"arm.arma\"; armature \"arm.arma\";", "Pose::set_armature"},
        {"armature \"arm.arma\"; link \"missing\" {};", "\"missing\""},
        {"armature \"none.arma\";", "\"none.arma\""},
        {"armature \"arm.arma\";\nlink \"child\" {\n  rotation 1 0 0 0;\n};",
         "pose:3: std::invalid_argument (Pose::rotate_link)"},
        // A number beyond the range of float is refused as it is read.
        {"armature \"arm.arma\";\nlink \"child\" {\n  rotation 1e39 0 0 1;\n};",
         "pose:3: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            load(c.text);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    Pose pose;
    // The armature is looked up by name, which needs a collection; the error names the class being
    // loaded.
    Pose::Loader without_collection(pose);
    try {
        load_text(without_collection, "armature \"arm.arma\";");
        ADD_FAILURE() << "an armature without a collection";
    } catch (const DataFile::data_error &e) {
        EXPECT_NE(std::string(e.what()).find("Qor::GL::Pose"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace Qor::GL
