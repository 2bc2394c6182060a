/*
 * Checks how blend, depth test, scissor test and face culling objects bind themselves to GL, and
 * which values they put there. Typed tests run the common rules over all four classes: binding
 * goes by the identity of the current instance, and destroying that instance unbinds it. The
 * remaining tests read the values back from GL. Current instances and GL state outlast a single
 * test, so both fixtures unbind everything when they are destroyed.
 */
#include <gtest/gtest.h>

#include "gl/extensions/ext_blend_minmax.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/utils.h"
#include "gl/render/blend.h"
#include "gl/render/cullface.h"
#include "gl/render/depthtest.h"
#include "gl/render/scissortest.h"

#include <array>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {
namespace {

// What the typed tests need to know of a class: its type, the GL capability it switches and a way
// to make equal instances. The result of make initializes the test's variable directly, with no
// temporary whose destructor could interfere with the current instance.
struct BlendCase {
    using State = Blend;
    static constexpr GLenum capability = GL_BLEND;
    static Blend make() { return Blend(SRC_ALPHA, ONE); }
};

// Made with depth writes off, so the typed tests also leave it to unbind to turn them on again.
struct DepthTestCase {
    using State = DepthTest;
    static constexpr GLenum capability = GL_DEPTH_TEST;
    static DepthTest make() { return DepthTest(GEQUAL, false); }
};

struct ScissorTestCase {
    using State = ScissorTest;
    static constexpr GLenum capability = GL_SCISSOR_TEST;
    static ScissorTest make() { return ScissorTest(1, 2, 3, 4); }
};

struct CullFaceCase {
    using State = CullFace;
    static constexpr GLenum capability = GL_CULL_FACE;
    static CullFace make() { return CullFace(CLOCKWISE); }
};

// An unbind without a current instance issues no calls, so all four can be called whatever the
// test has bound.
void unbind_all()
{
    Blend::unbind();
    DepthTest::unbind();
    ScissorTest::unbind();
    CullFace::unbind();
}

// Asks GL itself instead of the objects, so a skipped call shows up.
bool is_enabled(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

template <typename T>
class RenderState : public testing::Test {
protected:
    // Runs after the locals of the test body are gone, and also when an assertion ended the body
    // early.
    ~RenderState() override { unbind_all(); }
};

using RenderStates = testing::Types<BlendCase, DepthTestCase, ScissorTestCase, CullFaceCase>;
// Each typed test runs once for each case: two tests over four cases make eight runs.
TYPED_TEST_SUITE(RenderState, RenderStates);

// GL state changed behind the objects' back shows which binds issued calls.
TYPED_TEST(RenderState, IdentityDecidesNotValue)
{
    using State = typename TypeParam::State;
    const GLenum capability = TypeParam::capability;
    // Both have the same values, so just their addresses tell them apart.
    const State first = TypeParam::make();
    const State twin = TypeParam::make();

    first.bind();
    EXPECT_TRUE(is_enabled(capability));
    EXPECT_EQ(State::current(), &first);
    // The object does not learn of this. If the next bind issued calls, the capability would be on
    // again.
    glDisable(capability);
    first.bind();
    EXPECT_FALSE(is_enabled(capability)) << "the current instance bound again";
    twin.bind();
    EXPECT_TRUE(is_enabled(capability)) << "an equal instance skipped";

    { const State bystander = TypeParam::make(); }
    // The bystander was equal to the current instance but never bound, so its destructor must
    // leave the binding alone.
    EXPECT_EQ(State::current(), &twin);

    State::unbind();
    EXPECT_FALSE(is_enabled(capability));
    EXPECT_EQ(State::current(), nullptr);
    glEnable(capability);
    State::unbind();
    EXPECT_TRUE(is_enabled(capability)) << "unbind without a current instance";
    // Switched off by hand, because without a current instance the fixture's unbind would leave it
    // on.
    glDisable(capability);
}

TYPED_TEST(RenderState, DestroyingTheCurrentOneUnbindsIt)
{
    using State = typename TypeParam::State;
    {
        const State state = TypeParam::make();
        state.bind();
    }
    // A pointer left behind would be dangerous beyond its use: a new object at the same address
    // would count as current, and its bind would be skipped.
    EXPECT_EQ(State::current(), nullptr);
    EXPECT_FALSE(is_enabled(TypeParam::capability));
}

class RenderStateValues : public testing::Test {
protected:
    ~RenderStateValues() override { unbind_all(); }
};

TEST_F(RenderStateValues, BlendPresetsAndEquations)
{
    // The presets are held by reference because binding goes by address; copies would be instances
    // of their own.
    const struct {
        const Blend &blend;
        GLenum src, dst;
    } presets[] = {{Blend::alpha(), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                   {Blend::additive(), GL_ONE, GL_ONE},
                   {Blend::additive_alpha(), GL_SRC_ALPHA, GL_ONE}};
    for (const auto &preset : presets) {
        preset.blend.bind();
        EXPECT_EQ(get_i(GL_BLEND_SRC_RGB), static_cast<int>(preset.src));
        EXPECT_EQ(get_i(GL_BLEND_DST_RGB), static_cast<int>(preset.dst));
        EXPECT_EQ(get_i(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    }
    // Each call returns the same object, so binding the preset twice in a row counts as binding
    // the current instance.
    EXPECT_EQ(&Blend::alpha(), &Blend::alpha());

    // Also where GL_EXT_blend_minmax is switched off.
    const Blend subtract(FUNC_REVERSE_SUBTRACT, ONE, ONE);
    subtract.bind();
    EXPECT_EQ(get_i(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT);
    // The default adds with the factors ONE and ZERO, which lets the source replace the
    // destination. Binding it must also reset the equation that subtract left.
    const Blend plain;
    plain.bind();
    EXPECT_EQ(get_i(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_EQ(get_i(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(get_i(GL_BLEND_DST_RGB), GL_ZERO);
}

TEST_F(RenderStateValues, MinMaxBlendsNeedTheirExtension)
{
    // A refused construction is checked again the next time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EXT_blend_minmax) {
            // The constructor throws, not bind, so no object with an unsupported equation comes
            // into being.
            EXPECT_THROW(Blend(MAX, ONE, ONE), unsupported_extension);
            continue;
        }
        const Blend max(MAX, ONE, ONE);
        max.bind();
        EXPECT_EQ(get_i(GL_BLEND_EQUATION_RGB), GL_MAX);
        Blend::unbind();
    }
}

TEST_F(RenderStateValues, DepthTestUnbindTurnsWritesBackOn)
{
    DepthTest::lequal().bind();
    EXPECT_EQ(get_i(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(get_i(GL_DEPTH_WRITEMASK), GL_TRUE);
    const DepthTest read_only(GREATER, false);
    read_only.bind();
    EXPECT_EQ(get_i(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(get_i(GL_DEPTH_WRITEMASK), GL_FALSE);
    // The depth mask also governs glClear: with writes left off, clearing would not touch the
    // depth buffer.
    DepthTest::unbind();
    EXPECT_EQ(get_i(GL_DEPTH_WRITEMASK), GL_TRUE);
    const DepthTest plain;
    plain.bind();
    EXPECT_EQ(get_i(GL_DEPTH_FUNC), GL_LESS);
}

TEST_F(RenderStateValues, ScissorBox)
{
    std::array<GLint, 4> box{};
    const ScissorTest unit_square;
    unit_square.bind();
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{0, 0, 1, 1}));
    // A negative left edge is legal for glScissor, which rejects just negative sizes, and it has
    // to arrive unchanged.
    const ScissorTest rectangle(-2, 3, 40, 50);
    rectangle.bind();
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{-2, 3, 40, 50}));
}

TEST_F(RenderStateValues, CullFaceWindingsAndTheirReverse)
{
    // Compares addresses: the reverse is the shared instance of the other winding, not a new
    // object.
    EXPECT_EQ(&CullFace::clockwise().get_reverse(), &CullFace::counterclockwise());
    EXPECT_EQ(&CullFace::counterclockwise().get_reverse(), &CullFace::clockwise());
    // A winding cast from 0 gets clockwise as its reverse, just as counterclockwise does.
    EXPECT_EQ(&CullFace(static_cast<FaceWinding>(0)).get_reverse(), &CullFace::clockwise());
    CullFace::clockwise().bind();
    EXPECT_EQ(get_i(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(get_i(GL_CULL_FACE_MODE), GL_BACK);
    // The temporary is destroyed at the end of this statement, which unbinds it, so the winding is
    // read after the unbind.
    CullFace().bind();
    EXPECT_EQ(get_i(GL_FRONT_FACE), GL_CCW);
}

} // namespace
} // namespace Qor::GL
