/*
 * Checks the tables of sample points and rotations that the effect uploads, and the loader of its
 * Template, without creating an effect. The generator behind both tables starts from a fixed
 * state, so literal values can be expected; a change in the order or number of draws shows up
 * here.
 */
#include "gl/postprocess/ambientocclusion.h"

#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

float length(const LinAl::Vector3 &v)
{
    return std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
}

TEST(AmbientOcclusionSamples, RadiiGrowQuadraticallyToTheFullRadius)
{
    const std::vector<LinAl::Vector3> points = AmbientOcclusion::sample_points(16);
    ASSERT_EQ(points.size(), 16u);
    Testing::expect_near(points.front(), LinAl::Vector3(0.0154f, -0.0631f, -0.0760f), 1e-4f);
    Testing::expect_near(points.back(), LinAl::Vector3(-0.5187f, -0.7211f, 0.4593f), 1e-4f);
    // With 16 points the last index squared is 225: point 5 lies at 0.1 + 0.9 * 25 / 225 = 0.2,
    // point 15 at 1.
    for (unsigned i = 0; i < points.size(); ++i)
        EXPECT_NEAR(length(points[i]), 0.1f + 0.9f * float(i * i) / 225.0f, 1e-5f) << i;
}

TEST(AmbientOcclusionSamples, DependOnlyOnTheCountThroughTheirScale)
{
    const std::vector<LinAl::Vector3> eight = AmbientOcclusion::sample_points(8);
    const std::vector<LinAl::Vector3> all = AmbientOcclusion::sample_points(32);
    EXPECT_EQ(AmbientOcclusion::sample_points(8), eight);
    // Both counts draw the same directions and differ in length alone. Point 7 lies at 1 among 8
    // points, but at 0.1 + 0.9 * 49 / 961 = 0.146 among 32. Point 0 is left out, as its length is
    // 0.1 either way.
    for (unsigned i = 1; i < eight.size(); ++i) {
        const float ratio = length(all[i]) / length(eight[i]);
        LinAl::Vector3 scaled = eight[i];
        scaled *= ratio;
        Testing::expect_near(scaled, all[i]);
    }
}

TEST(AmbientOcclusionSamples, SinglePointLiesAtTheFullRadius)
{
    const std::vector<LinAl::Vector3> points = AmbientOcclusion::sample_points(1);
    ASSERT_EQ(points.size(), 1u);
    // The general formula would divide 0 by 0 here.
    EXPECT_NEAR(length(points[0]), 1.0f, 1e-6f);
}

TEST(AmbientOcclusionSamples, CountsOutsideOneToThirtyTwoAreRefused)
{
    EXPECT_EQ(AmbientOcclusion::sample_points(32).size(), 32u);
    for (unsigned n : {0u, 33u})
        EXPECT_THAT([n] { AmbientOcclusion::sample_points(n); },
                    testing::ThrowsMessage<std::out_of_range>(
                        testing::StrEq("AmbientOcclusion::sample_points")))
            << n;
}

TEST(AmbientOcclusionRotation, TexelsAreRotationsWithAlternatingMirror)
{
    const AmbientOcclusion::RotationTexels texels = AmbientOcclusion::rotation_texels();
    const std::vector<int> first(texels.begin(), texels.begin() + 8);
    // The first angle is just above 0: its cosine gives 255, its sine 127.5 truncated to 127, and
    // blue is the rest to 255.
    EXPECT_EQ(first, (std::vector<int>{255, 127, 128, 0, 237, 192, 63, 255}));
    for (unsigned i = 0; i < 16; ++i) {
        const float c = texels[i * 4] / 127.5f - 1.0f;
        const float s = texels[i * 4 + 1] / 127.5f - 1.0f;
        // Truncation to a byte moves a component by up to 1 / 127.5, about 0.008, so the unit
        // length holds only roughly.
        EXPECT_NEAR(c * c + s * s, 1.0f, 0.02f) << "texel " << i;
        EXPECT_EQ(texels[i * 4 + 1] + texels[i * 4 + 2], 255) << "texel " << i;
        EXPECT_EQ(texels[i * 4 + 3], (i / 4 + i % 4) % 2 ? 255 : 0) << "texel " << i;
    }
}

TEST(AmbientOcclusionTemplate, LoadsItsParameters)
{
    AmbientOcclusion::Template tmpl;
    // This keyword comes from the base loader; the effect's own parameters are not mentioned and
    // must keep their defaults.
    Testing::load_text(AmbientOcclusion::Template::Loader(tmpl), "size_divisor 2;");
    EXPECT_EQ(tmpl.size_divisor, 2u);
    EXPECT_EQ(tmpl.n_samples, 16u);
    EXPECT_EQ(tmpl.occlusion_radius, 0.5f);
    EXPECT_EQ(tmpl.darkness, 1.0f);
    EXPECT_EQ(tmpl.edge_depth_threshold, 0.1f);

    Testing::load_text(AmbientOcclusion::Template::Loader(tmpl),
                       "samples 8; occlusion_radius 0.25; darkness 0.5; "
                       "edge_depth_threshold 0.2;");
    EXPECT_EQ(tmpl.n_samples, 8u);
    EXPECT_EQ(tmpl.occlusion_radius, 0.25f);
    EXPECT_EQ(tmpl.darkness, 0.5f);
    EXPECT_EQ(tmpl.edge_depth_threshold, 0.2f);
}

} // namespace
} // namespace Qor::GL
