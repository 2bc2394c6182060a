// The animation file: Animation::Loader.

#include "gl/animation/animation.h"

#include "datafile/data_error.h"
#include "gl/animation/armature.h"
#include "gl/animation/testitems.h"
#include "gl/matrix.h"
#include "gl/testing/loadtext.h"
#include "linal/vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Time::TimeDelta;

// A keyframe at x on the X axis, with every component set.
std::string at(float x)
{
    // The closing semicolon is left to the caller, so the same text can end a keyframe or a
    // control_keyframe statement.
    return "{ transform { position " + std::to_string(x) + " 0 0; euler 0 0 0; scale 1; }; }";
}

class AnimationFileTest : public testing::Test {
protected:
    AnimationFileTest()
    {
        // Each item k1 to k4 has its number as x, so an x in an expected outline tells which item
        // it came from.
        for (int i = 1; i <= 4; ++i)
            items.add_text("k" + std::to_string(i) + ".kframe",
                           "position " + std::to_string(i) + " 0 0; rotation 0 0 0 1; scaling 1;");
        items.add_text("arm.arma", "link \"root\" {};");
    }

    // Each call makes a new loader but keeps what the animation already holds, so a test can load
    // twice into one animation. The name "anim" is what error messages put before the line number.
    void load(Animation &animation, const std::string &text)
    {
        Animation::Loader loader(animation, items);
        Testing::load_text(loader, text, "anim");
    }

    // Time in microseconds and x of each keyframe, with a C for control keyframes.
    static std::vector<std::string> outline(const Animation &animation)
    {
        std::vector<std::string> result;
        for (const Animation::TimedKeyFrame &k : animation.get_keyframes()) {
            // %g prints six significant digits, so 7/6 appears as 1.16667 and a whole number has
            // no decimal point. The cast makes the argument fit %lld whatever type raw() returns.
            char text[64];
            std::snprintf(text, sizeof text, "%s%lld:%g", k.control ? "C" : "",
                          static_cast<long long>(k.time.raw()),
                          k.keyframe->get_transform().get_position().x());
            result.push_back(text);
        }
        return result;
    }

    // An animation keeps the address of its armature item, so the collection is a member of the
    // fixture and outlives the animations local to a test.
    Testing::AnimationItems items;
};

// The expected keyframes are in list order, in the notation of outline(): control keyframes come
// before the keyframe that ends their segment.
struct OutlineCase {
    std::string name;
    std::string text;
    std::vector<std::string> keyframes;
};

TEST_F(AnimationFileTest, KeyframesSlopesAndControlKeyframes)
{
    // Slopes are relative to the straight line between two keyframes: a start slope s puts the
    // first control point at s/3 of the way, an end slope e puts the second at 1 - e/3. In the
    // fourth case 0 and 2 are used up by the first keyframe, so the segment from 1 to 4 starts
    // with 2 and ends with 1, which gives 1 + 3 * 2/3 = 3 and 4 - 3 * 1/3 = 3. Control keyframes
    // made from slopes have the time of the end keyframe, written ones the running time at their
    // statement.
    const std::vector<OutlineCase> cases = {
        {"inline keyframes with flat slopes",
         "keyframe " + at(0) + "; interval 1.0; slopes 0 0; keyframe " + at(3) + ";",
         {"0:0", "C1000000:0", "C1000000:3", "1000000:3"}},
        // K2 gets slopes 0.5 and 2 (weights 1/6 and 1/3); K3 carries on with 2 and 1
        // (weights 2/3 and 2/3).
        {"a sloped segment carries its end slope into the next",
         "keyframe \"k1.kframe\"; interval 1; slopes 0.5 2; keyframe \"k2.kframe\";"
         "interval 1; keyframe \"k3.kframe\";",
         {"0:1", "C1000000:1.16667", "C1000000:1.33333", "1000000:2", "C2000000:2.66667",
          "C2000000:2.66667", "2000000:3"}},
        {"a control keyframe cancels the carry",
         "keyframe \"k1.kframe\"; interval 1; slopes 0.5 2; keyframe \"k2.kframe\";"
         "control_keyframe \"k3.kframe\"; interval 1; keyframe \"k4.kframe\";",
         {"0:1", "C1000000:1.16667", "C1000000:1.33333", "1000000:2", "C1000000:3",
          "2000000:4"}},
        {"slopes before the first keyframe reach the second one",
         "slopes 0 2; keyframe \"k1.kframe\"; interval 1; keyframe \"k4.kframe\";",
         {"0:1", "C1000000:3", "C1000000:3", "1000000:4"}},
        {"inline control keyframes",
         "keyframe " + at(0) + "; control_keyframe " + at(5) + "; interval 0.1; keyframe " +
             at(1) + ";",
         {"0:0", "C0:5", "100000:1"}},
    };
    for (const OutlineCase &c : cases) {
        SCOPED_TRACE(c.name);
        Animation animation;
        load(animation, c.text);
        EXPECT_EQ(outline(animation), c.keyframes);
        EXPECT_EQ(animation.get_transform_curve_count(), 3u);
    }
}

TEST_F(AnimationFileTest, SlopesAndControlKeyframesExcludeEachOther)
{
    // Both orders of the two statements are tried, and the inline form as well, since a named and
    // an inline control keyframe are written differently.
    for (const char *text :
         {"keyframe \"k1.kframe\"; slopes 1 1; control_keyframe \"k2.kframe\";",
          "keyframe \"k1.kframe\"; control_keyframe \"k2.kframe\"; slopes 1 1;",
          "keyframe \"k1.kframe\"; slopes 1 1; control_keyframe { position 0 0 0; };"}) {
        SCOPED_TRACE(text);
        Animation animation;
        // EXPECT_THROW can't look at the message, so the exception is caught by hand, and a load
        // that returns has to be reported as a failure.
        try {
            load(animation, text);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_NE(std::string(e.what()).find(
                          "can't use both slopes and control keyframes in same segment"),
                      std::string::npos)
                << e.what();
        }
    }
}

// The sloped add checks the keyframe before it makes the control keyframes for it; the
// sanitizers see the refused inline keyframe and its control keyframes freed.
TEST_F(AnimationFileTest, ARefusedSlopedKeyframeLeavesNoControlKeyframes)
{
    Animation animation;
    // The uniform has one component in the first keyframe and two in the second, which is what
    // gets the second one refused. Had its control keyframes been added first, the count would be
    // 3 instead of 1.
    EXPECT_THROW(load(animation, "keyframe { uniforms { uniform \"u\" 1; }; };"
                                 "interval 1; slopes 0 0;"
                                 "keyframe { uniforms { uniform \"u\" 1 2; }; };"),
                 DataFile::data_error);
    EXPECT_EQ(animation.get_keyframes().size(), 1u);
    // This second text goes into the same animation, so the count of 1 is still the keyframe left
    // by the load before.
    EXPECT_THROW(load(animation, "interval -1; slopes 0 0; keyframe " + at(1) + ";"),
                 DataFile::data_error);
    EXPECT_EQ(animation.get_keyframes().size(), 1u);
}

struct EventCase {
    std::string statement;
    std::function<void(const Variant &)> check;
};

TEST_F(AnimationFileTest, EventsTakeTheirValueFromTheArguments)
{
    // The count and form of the numbers choose the type: a whole number gives an int, a number
    // with a fraction a float, and two to four numbers a vector, also when they are all whole.
    // Without arguments the test only asks that the value is no int.
    const std::vector<EventCase> cases = {
        {"event \"e\";", [](const Variant &v) { EXPECT_FALSE(v.check_type<int>()); }},
        {"event \"e\" 3;", [](const Variant &v) { EXPECT_EQ(v.value<int>(), 3); }},
        {"event \"e\" 2.5;", [](const Variant &v) { EXPECT_EQ(v.value<float>(), 2.5f); }},
        {"event \"e\" 1 2;",
         [](const Variant &v) { EXPECT_EQ(v.value<LinAl::Vector2>(), LinAl::Vector2(1, 2)); }},
        {"event \"e\" 1 2 3.5;",
         [](const Variant &v) {
             EXPECT_EQ(v.value<LinAl::Vector3>(), LinAl::Vector3(1, 2, 3.5f));
         }},
        {"event \"e\" 1 2 3 4;",
         [](const Variant &v) {
             EXPECT_EQ(v.value<LinAl::Vector4>(), LinAl::Vector4(1, 2, 3, 4));
         }},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.statement);
        Animation animation;
        load(animation, "interval 0.5; " + c.statement);
        // ASSERT ends the test here if the count is wrong, as the lines below index the first
        // event.
        ASSERT_EQ(animation.get_events().size(), 1u);
        EXPECT_EQ(animation.get_events()[0].time, TimeDelta(500000));
        EXPECT_EQ(animation.get_events()[0].name, "e");
        c.check(animation.get_events()[0].value);
    }
}

TEST_F(AnimationFileTest, SettingsOfTheWholeAnimation)
{
    Animation animation;
    load(animation, "armature \"arm.arma\"; looping true; keyframe \"k1.kframe\";");
    EXPECT_TRUE(animation.is_looping());
    // The address is compared, so the animation has to refer to the collection's own armature and
    // not to a copy.
    EXPECT_EQ(animation.get_armature(), &items.get<Armature>("arm.arma"));

    // An interval only moves the running time. Without a keyframe there is nothing to build a
    // curve from, even though two seconds have passed.
    Animation empty;
    load(empty, "looping false; interval 2;");
    EXPECT_FALSE(empty.is_looping());
    EXPECT_TRUE(empty.get_keyframes().empty());
    EXPECT_TRUE(empty.get_curves().empty());
}

TEST_F(AnimationFileTest, NamedItemsNeedACollection)
{
    for (const char *text : {"keyframe \"k1.kframe\";", "control_keyframe \"k1.kframe\";",
                             "armature \"arm.arma\";"}) {
        SCOPED_TRACE(text);
        Animation animation;
        // This loader gets no item collection, unlike the one in load(), so a statement that
        // refers to an item by name can't be resolved.
        Animation::Loader loader(animation);
        try {
            Testing::load_text(loader, text);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_NE(std::string(e.what()).find("Qor::GL::Animation"), std::string::npos)
                << e.what();
        }
    }
    // Inline keyframes do not.
    Animation animation;
    Animation::Loader loader(animation);
    Testing::load_text(loader, "keyframe " + at(1) + "; interval 1; keyframe " + at(2) + ";");
    EXPECT_EQ(animation.get_keyframes().size(), 2u);
}

TEST_F(AnimationFileTest, ErrorsOfTheKeyframesReachTheCaller)
{
    Animation animation;
    // The first keyframe has to be at time zero, and the interval before it moves it to one
    // second.
    EXPECT_THROW(load(animation, "interval 1; keyframe \"k1.kframe\";"), DataFile::data_error);
    EXPECT_THROW(load(animation, "keyframe \"missing.kframe\";"), DataFile::data_error);
}

// Found when the curves are built, after the last statement.
TEST_F(AnimationFileTest, ErrorsOfTheCurvesNameTheEndOfTheFile)
{
    std::string too_long;
    // The loop runs from 0 to max_segments + 1 inclusive, which makes max_segments + 2 keyframes
    // and so one segment more than a spline takes. Each keyframe ends its line, so the end of the
    // file is on line max_segments + 3, the 65538 of the expected error.
    for (unsigned i = 0; i <= Spline<double, 3>::max_segments + 1; ++i)
        too_long += "keyframe \"k1.kframe\";\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"keyframe \"k1.kframe\";\ncontrol_keyframe \"k2.kframe\";\n"
         "control_keyframe \"k2.kframe\";\ncontrol_keyframe \"k2.kframe\";\n"
         "interval 1;\nkeyframe \"k3.kframe\";\n",
         "anim:7: std::logic_error (too many control keyframes)"},
        {too_long, "anim:65538: std::length_error (BezierSpline::BezierSpline)"},
    };
    for (const auto &c : cases) {
        Animation animation;
        EXPECT_EQ(Testing::load_error(Animation::Loader(animation, items), c.text, "anim"),
                  c.error);
    }
}

// A number beyond the range of float is refused as it is read.
TEST_F(AnimationFileTest, NumbersThatAreNotFiniteAreRefusedAtTheirLine)
{
    const std::string beyond = "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)";
    const std::string below = "Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)";
    // The limits behind the cases: 1e39 is above the largest float, about 3.4e38. 1e30 seconds is
    // a valid float, but 1e36 microseconds don't fit into 64 bits. 9e12 seconds are 9e18
    // microseconds and just fit below 9.22e18, but twice that doesn't. A slope of 3e38 over the
    // distance from 1 to 100 puts the control point near 99 * 1e38, again too large for a float.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"slopes 1e39 1;", "anim:2: " + beyond},
        {"slopes 0 -1e39;", "anim:2: " + below},
        {"event \"e\" 1e39;", "anim:2: " + beyond},
        {"event \"e\" 1 2 -1e39;", "anim:2: " + below},
        {"event \"e\" 1 2 3 1e39;", "anim:2: " + beyond},
        {"interval 1e39;", "anim:2: " + beyond},
        // Finite, but too long for a time.
        {"interval 1e30;", "anim:2: std::range_error (TimeDelta::operator*)"},
        // A running time that would wrap around.
        {"interval 9e12; interval 9e12;", "anim:2: std::range_error (Animation::Loader::interval)"},
        {"interval 1;\nkeyframe {\n  position 1e39 0 0;\n};", "anim:4: " + beyond},
        {"interval 1;\nkeyframe {\n  rotation 90 0 0 0;\n};",
         "anim:4: std::invalid_argument (Transform::set_rotation)"},
        // Finite slopes so steep that the control keyframes leave the range of float.
        {"slopes 3e38 1;\ninterval 1;\nkeyframe " + at(100) + ";",
         "anim:4: std::invalid_argument (Animation::add_keyframe)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Animation animation;
        EXPECT_EQ(Testing::load_error(Animation::Loader(animation, items),
                                      "keyframe \"k1.kframe\";\n" + c.text, "anim"),
                  c.error);
        // That first keyframe is all that may remain: a refused statement must leave neither a
        // keyframe nor an event behind.
        EXPECT_EQ(animation.get_keyframes().size(), 1u);
        EXPECT_TRUE(animation.get_events().empty());
    }
}

TEST_F(AnimationFileTest, CurvesFollowTheFile)
{
    Animation animation;
    load(animation, "keyframe \"k1.kframe\"; interval 2; keyframe \"k3.kframe\";");
    Matrix m;
    // The curves of the transform come first in the list. One second is halfway between x = 1 at
    // the start and x = 3 at two seconds, so the translation in the last column has to be 2.
    for (unsigned i = 0; i < animation.get_transform_curve_count(); ++i)
        animation.get_curves()[i]->apply(1.0f, m);
    EXPECT_NEAR(m(0, 3), 2.0f, 1e-6f);
    EXPECT_EQ(animation.get_duration(), TimeDelta(2000000));
}

} // namespace
} // namespace Qor::GL
