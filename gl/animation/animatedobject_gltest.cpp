/*
 * Tests the uniform data of animated objects with real shaders, so it needs a GL context and skips
 * itself where the shader extensions are absent. The fixture builds a program, a technique and a
 * small square, and each test makes its own instance of that object. Some tests read the stored
 * uniforms back by type, others run an animation player for a second and look at the pixels or the
 * blended values. The last one counts what an instance adds to a renderer.
 */
#include "gl/animation/animatedobject.h"

#include "datafile/collection.h"
#include "gl/animation/animationplayer.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/testing/drawing.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/placedprogram.h"
#include "gl/testing/testshaders.h"
#include "gl/uniformarray.h"
#include "gl/uniformmatrix.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

// A square of side 0.2 around the origin, drawn by the technique "t" in the colour of the
// uniform "tint".
class AnimatedObjects : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ARB_shader_objects || !ARB_vertex_shader || !ARB_fragment_shader)
            GTEST_SKIP() << "no shaders";
        // The program has to be in the collection before the technique is loaded, because the pass
        // refers to it by the name "p".
        collection.add("p", Testing::placed_program(Testing::fragment_source(
                                "uniform vec3 tint;\nvoid main() { FRAG_COLOR = vec4(tint, 1.0); }\n"))
                                .release());
        auto *technique = new Technique;
        collection.add("t", technique);
        Testing::load_text(Technique::Loader(*technique, collection),
                           "pass \"\" { shader \"p\"; };");

        Testing::load_text(Mesh::Loader(square),
                           "vertices VERTEX3 { vertex -0.1 -0.1 0; vertex 0.1 -0.1 0;"
                           " vertex 0.1 0.1 0; vertex -0.1 0.1 0; };"
                           "batch TRIANGLE_FAN { indices 0 1 2 3; };");
        // The instance constructor looks at the technique of level 0, so the object must be
        // complete before a test creates one.
        object.set_mesh(0, &square);
        object.set_technique(0, &collection.get<Technique>("t"));
    }

    // Keeps a program bound by one test from affecting the next.
    void TearDown() override { Program::unbind(); }

    template <typename T>
    const T &uniform(const AnimatedObject &instance, const std::string &name)
    {
        // The cast to a reference throws std::bad_cast for another type, so each use also checks
        // which kind of uniform was stored.
        return dynamic_cast<const T &>(instance.get_shader_data().get_uniform(name));
    }

    // Members are destroyed in reverse order, so the object goes before the mesh and the technique
    // it points to.
    DataFile::Collection collection;
    Mesh square;
    Object object;
};

TEST_F(AnimatedObjects, UniformsTakeTheTypeOfTheirSize)
{
    AnimatedObject instance(object);
    instance.set_uniform("a", KeyFrame::AnimatedUniform(1, 1));
    instance.set_uniform("b", KeyFrame::AnimatedUniform(2, 1, 2));
    instance.set_uniform("c", KeyFrame::AnimatedUniform(3, 1, 2, 3));
    instance.set_uniform("d", KeyFrame::AnimatedUniform(4, 1, 2, 3, 4));
    EXPECT_EQ((uniform<UniformScalar<float>>(instance, "a").get_value()), 1);
    EXPECT_EQ((uniform<UniformVector<float, 2>>(instance, "b").get_value()[1]), 2);
    EXPECT_EQ((uniform<UniformVector<float, 3>>(instance, "c").get_value()[2]), 3);
    EXPECT_EQ((uniform<UniformVector<float, 4>>(instance, "d").get_value()[3]), 4);
    // The sizes just outside the accepted range of 1 to 4.
    for (unsigned size : {0u, 5u})
        EXPECT_THROW(instance.set_uniform("e", KeyFrame::AnimatedUniform(size)),
                     std::invalid_argument);
}

TEST_F(AnimatedObjects, PoseMatricesReachUpToTheHighestLinkSet)
{
    AnimatedObject instance(object);
    const Matrix moved = Matrix::translation(Vector3(1, 2, 3));
    // The highest link goes first, so the array gets its full size of three at once and link 0
    // must fill its place without shrinking it.
    instance.set_pose_matrix(2, moved);
    instance.set_pose_matrix(0, moved);
    using Poses = UniformArray<UniformMatrix<float, 4, 4>>;
    const Poses &poses = uniform<Poses>(instance, "pose");
    ASSERT_EQ(poses.size(), 3u);
    const float *values = poses.get_values();
    EXPECT_EQ(std::vector<float>(values, values + 16),
              std::vector<float>(moved.data(), moved.data() + 16));
    // Link 1 was never set and stays a zero matrix, not an identity.
    EXPECT_EQ(std::vector<float>(values + 16, values + 32), std::vector<float>(16, 0.0f));
    // Matrices are stored by columns, so element 13 is the y translation, here in the third
    // matrix.
    EXPECT_EQ(values[32 + 13], 2);
}

// Between tint (0, 0, 1) at the origin and (2, 0, -1) at x = 1, two seconds later.
void add_tinted_move(Animation &animation)
{
    for (int i = 0; i < 2; ++i) {
        auto *keyframe = new KeyFrame;
        Transform t;
        t.set_position(Vector3(static_cast<float>(i), 0, 0));
        keyframe->set_transform(t);
        // For i = 0 the tint is (0, 0, 1), for i = 1 it is (2, 0, -1). Both ends differ from the
        // midpoint (1, 0, 0), so only a blended value can pass the tests.
        keyframe->set_uniform("tint", KeyFrame::AnimatedUniform(3, 2.0f * i, 0, 1 - 2.0f * i));
        animation.add_keyframe_owned(Time::sec * (2 * i), keyframe);
    }
}

TEST_F(AnimatedObjects, AnimatedUniformsReachTheDrawing)
{
    Animation animation;
    add_tinted_move(animation);
    AnimatedObject instance(object);
    AnimationPlayer player;
    player.play(instance, animation, 1);
    // One second is halfway between the keyframes at 0 and 2 seconds, so x is 0.5 and the tint is
    // pure red.
    player.tick(Time::sec);

    Testing::clear_to_black();
    instance.render(Tag());
    // The moved square covers x from 0.4 to 0.6, so its centre is red, while the origin it has
    // left stays black.
    EXPECT_EQ(Testing::read_clip_pixel(0.5f, 0), (Testing::Rgb{255, 0, 0}));
    EXPECT_EQ(Testing::read_clip_pixel(0, 0), (Testing::Rgb{0, 0, 0}));
}

TEST_F(AnimatedObjects, ALaterAnimationOfAStackSetsTheSameUniform)
{
    Animation first;
    add_tinted_move(first);
    KeyFrame other;
    // Only the tint is shared with the other animation. The glow shows that uniforms set by one
    // animation alone survive the stack.
    other.set_uniform("tint", KeyFrame::AnimatedUniform(3, 0, 1, 0));
    other.set_uniform("glow", KeyFrame::AnimatedUniform(1, 5));
    Animation second;
    second.add_keyframe(Time::zero, other);
    AnimatedObject instance(object);
    AnimationPlayer player;
    player.play_stacked(instance, second, 1);
    // Stacked last, so its tint wins: the red part is 1, its value after one second, not the 0 of
    // the animation below.
    player.play_stacked(instance, first, 1);
    player.tick(Time::sec);
    EXPECT_EQ((uniform<UniformVector<float, 3>>(instance, "tint").get_value()[0]), 1);
    EXPECT_EQ((uniform<UniformScalar<float>>(instance, "glow").get_value()), 5);
    // Element 12 is the x translation, halfway from 0 to 1.
    EXPECT_EQ(instance.get_matrix()[12], 0.5f);
}

TEST_F(AnimatedObjects, OnlyAnObjectWithShadersAddsData)
{
    const AnimatedObject with(object);
    // It has no technique at all, so the instance made from it gets no shader data.
    const Object plain;
    const AnimatedObject without(plain);
    Renderer renderer;
    without.setup_render(renderer, Tag());
    // Checked before the second setup on the same renderer, so the count of 1 below comes from the
    // shaded instance alone.
    EXPECT_EQ(renderer.get_state().data_count, 0u);
    with.setup_render(renderer, Tag());
    EXPECT_EQ(renderer.get_state().data_count, 1u);
}

} // namespace
} // namespace Qor::GL
