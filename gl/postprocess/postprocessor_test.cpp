#include "gl/postprocess/postprocessor.h"

#include "datafile/data_error.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

template <typename T>
class EffectTemplate : public ::testing::Test {};

using Effects = ::testing::Types<AmbientOcclusion, Bloom, ColorCurve>;
TYPED_TEST_SUITE(EffectTemplate, Effects);

TYPED_TEST(EffectTemplate, SizeDivisorOfZeroIsRefused)
{
    typename TypeParam::Template tmpl;
    try {
        Testing::load_text(typename TypeParam::Template::Loader(tmpl), "size_divisor 0;");
        ADD_FAILURE() << "size divisor 0 loaded";
    } catch (const DataFile::data_error &e) {
        EXPECT_NE(std::string(e.what()).find("PostProcessor::Template::Loader::size_divisor"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(tmpl.size_divisor, 1u);
}

template <typename T>
class SizedEffectTemplate : public ::testing::Test {};

using SizedEffects = ::testing::Types<AmbientOcclusion, Bloom>;
TYPED_TEST_SUITE(SizedEffectTemplate, SizedEffects);

// Set directly, a divisor of 0 fails before anything is made (this needs no GL context).
TYPED_TEST(SizedEffectTemplate, CreateRefusesSizeDivisorOfZero)
{
    typename TypeParam::Template tmpl;
    tmpl.size_divisor = 0;
    EXPECT_THROW(delete tmpl.create(64, 64), std::out_of_range);
}

// The size of the pictures that effects keep of their own, for a pipeline's side.
class DividedSide : public PostProcessor::Template {
public:
    PostProcessor *create(unsigned, unsigned) const override { return nullptr; }
    using Template::divided;
};

TEST(EffectTemplateSize, DividesThePipelinesSideButLeavesATexel)
{
    struct Case {
        unsigned side;
        unsigned divisor;
        unsigned divided;
    };
    // Divisors within the picture, beyond it (up to the largest that the loader takes), and
    // the smallest windows with a pipeline without a size.
    const Case cases[] = {{1280, 1, 1280}, {1280, 4, 320}, {1281, 2, 640},   {720, 720, 1},
                          {720, 721, 1},   {1280, 721, 1}, {1280, 65535, 1}, {65535, 65535, 1},
                          {1, 4, 1},       {2, 4, 1},      {3, 4, 1},        {7, 4, 1},
                          {0, 1, 1}};
    DividedSide tmpl;
    for (const Case &c : cases) {
        tmpl.size_divisor = c.divisor;
        EXPECT_EQ(tmpl.divided(c.side), c.divided) << c.side << " / " << c.divisor;
    }
}

} // namespace
} // namespace Qor::GL
