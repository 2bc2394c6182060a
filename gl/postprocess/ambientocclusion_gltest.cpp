/*
 * Draws a plain white corner through a Pipeline with the effect as its postprocessor and reads the
 * pixels back, so that any value below 1 comes from the occlusion. The fixture builds a new
 * pipeline and output for each drawing but takes the effect from the test, which can therefore
 * keep one effect over several frames. The last test needs no scene: it checks what a Template
 * hands to its effect and which sample counts are taken.
 */
#include "gl/postprocess/ambientocclusion.h"

#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/testpictures.h"
#include "gl/render/camera.h"
#include "gl/render/depthtest.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

using Testing::Picture;

// A white floor meeting a white wall in front of the default camera: an inner corner along
// the row where they meet, open surfaces above and below it.
class Corner : public Renderable {
public:
    Corner()
        : program_("uniform mat4 projection_matrix;\n"
                   "uniform mat4 eye_obj_matrix;\n"
                   "#pragma QOR stage(vertex)\n"
                   "layout(location=0) in vec4 vertex;\n"
                   "void main() { gl_Position = projection_matrix*eye_obj_matrix*vertex; }\n"
                   "#pragma QOR stage(fragment)\n"
                   "layout(location=0) out vec4 frag_color;\n"
                   "void main() { frag_color = vec4(1.0); }\n")
    {
        MeshBuilder builder(mesh_);
        // Six vertices give four triangles: the first four vertices span the floor, the last four
        // the wall, and the pair at the edge belongs to both, so there is no gap between them.
        builder.begin(TRIANGLE_STRIP);
        builder.vertex(-3, floor, -1);
        builder.vertex(3, floor, -1);
        builder.vertex(-3, floor, wall);
        builder.vertex(3, floor, wall);
        builder.vertex(-3, 3, wall);
        builder.vertex(3, 3, wall);
        builder.end();
    }

    void render(Renderer &renderer, const Tag &) const override
    {
        Renderer::Push push(renderer);
        renderer.set_shader_program(&program_);
        mesh_.draw(renderer);
    }

    static constexpr float floor = -0.5f;
    static constexpr float wall = -4.0f;

private:
    Program program_;
    Mesh mesh_;
};

class AmbientOcclusionPixels : public ::testing::Test {
protected:
    static constexpr unsigned size = 64;

    // Looking down at the corner, so that neither surface is seen at a grazing angle.
    static Camera corner_camera()
    {
        Camera camera;
        camera.set_aspect_ratio(1);
        camera.set_position(LinAl::Vector3(0, 3, 0));
        // Aims at a point on the edge itself, which puts the edge on the middle row. The view
        // drops 3.5 over 4 forward, about 41 degrees below the horizontal.
        camera.look_at(LinAl::Vector3(0, Corner::floor, Corner::wall));
        return camera;
    }

    // The pipeline holds the camera by pointer but ends with this call, so the temporary made by
    // the default argument lives long enough.
    Picture draw(AmbientOcclusion &effect, const Camera &camera = corner_camera())
    {
        Pipeline pipeline(size, size);
        pipeline.add_pass(Tag(), corner_).set_depth_test(&DepthTest::lequal());
        pipeline.add_postprocessor(effect);
        pipeline.set_camera(&camera);
        const auto output = Testing::make_float_target(size, size);
        // The pipeline's last pass draws to the framebuffer bound at this point, so this has to
        // come before render.
        output->get_framebuffer().bind();
        pipeline.render();
        return Testing::read_picture(output->get_framebuffer());
    }

    // The mean red of rows first to last.
    static float brightness(const Picture &picture, unsigned first, unsigned last)
    {
        // Both end rows count: rows 30 to 33 are 4 rows of 64 pixels, a mean over 256 values.
        float sum = 0;
        for (unsigned y = first; y <= last; ++y)
            for (unsigned x = 0; x < picture.width; ++x)
                sum += picture.at(x, y)[0];
        return sum / static_cast<float>((last - first + 1) * picture.width);
    }

    Corner corner_;
};

TEST_F(AmbientOcclusionPixels, DarkensTheInnerCornerOnly)
{
    AmbientOcclusion effect(size, size);
    const Picture picture = draw(effect);
    ASSERT_FALSE(picture.has_nan());
    // The corner runs along the middle row; the radius of 0.5 reaches about 8 rows from it.
    const float open_floor = brightness(picture, 2, 10);
    // The middle of 64 rows lies between rows 31 and 32, so this takes two rows on either side of
    // the edge.
    const float corner = brightness(picture, 30, 33);
    const float open_wall = brightness(picture, 54, 62);
    EXPECT_GT(open_floor, 0.95f);
    EXPECT_GT(open_wall, 0.95f);
    // Compared with the darker of the two open surfaces, so that a general darkening of the
    // picture cannot pass for a corner.
    EXPECT_LT(corner, 0.9f * std::min(open_floor, open_wall));
}

TEST_F(AmbientOcclusionPixels, NoDarknessPassesThePictureThrough)
{
    AmbientOcclusion effect(size, size);
    effect.set_darkness(0);
    const Picture picture = draw(effect);
    // Compared exactly, since a darkness of 0 must cancel the estimate altogether and not just
    // weaken it.
    for (const Testing::Rgba &pixel : picture.pixels)
        for (unsigned c = 0; c < 3; ++c)
            ASSERT_EQ(pixel[c], 1.0f);
}

TEST_F(AmbientOcclusionPixels, FollowsAProjectionChangedBetweenFrames)
{
    Camera narrow = corner_camera();
    narrow.set_field_of_view(0.6f);
    AmbientOcclusion fresh(size, size);
    const Picture expected = draw(fresh, narrow);

    AmbientOcclusion reused(size, size);
    // Makes the effect store the inverse of the default projection. If the next drawing still used
    // that one, its pixels would differ from those of the fresh effect, which has seen the narrow
    // projection alone.
    draw(reused);
    EXPECT_EQ(draw(reused, narrow).pixels, expected.pixels);
}

TEST(AmbientOcclusionGL, TemplateAndSampleCounts)
{
    AmbientOcclusion::Template tmpl;
    tmpl.n_samples = 8;
    tmpl.size_divisor = 2;
    tmpl.darkness = 0.5f;
    const std::unique_ptr<AmbientOcclusion> effect(tmpl.create(128, 72));
    EXPECT_EQ(effect->get_width(), 64u);
    EXPECT_EQ(effect->get_height(), 36u);
    EXPECT_EQ(effect->get_n_samples(), 8u);
    EXPECT_EQ(effect->get_darkness(), 0.5f);
    EXPECT_EQ(effect->get_occlusion_radius(), 0.5f);
    EXPECT_EQ(effect->get_edge_depth_threshold(), 0.1f);

    effect->set_n_samples(32);
    // The neighbours of the valid range 1 to 32. The count of 32 set before must survive both
    // refusals.
    for (unsigned n : {0u, 33u}) {
        try {
            effect->set_n_samples(n);
            ADD_FAILURE() << n << " samples taken";
        } catch (const std::out_of_range &e) {
            EXPECT_EQ(std::string(e.what()), "AmbientOcclusion::set_n_samples");
        }
    }
    EXPECT_EQ(effect->get_n_samples(), 32u);
    effect->set_n_samples(1);

    // Assigned directly, past the loader's check, so it is the setter inside create that refuses
    // it. The delete runs only if create returns after all, and then frees the effect.
    tmpl.n_samples = 0;
    EXPECT_THROW(delete tmpl.create(128, 72), std::out_of_range);
}

} // namespace
} // namespace Qor::GL
