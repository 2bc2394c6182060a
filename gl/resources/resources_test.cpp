#include "gl/resources/resources.h"

#include "datafile/builtinsource.h"
#include "gl/render/material.h"
#include "gl/resource.h"
#include "gl/resourcemanager.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/testing/loadtext.h"
#include "gl/texture.h"
#include "io/seekable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Qor::GL {
namespace {

// Loads at once and remembers the GL resource collection it was given.
class ProbeResource : public Resource {
public:
    ~ProbeResource() override { set_manager(nullptr); }

    AsyncLoader *load(IO::Seekable &, const Resources *res) override
    {
        given = res;
        struct Done : AsyncLoader {
            bool needs_sync() const override { return false; }
            bool process() override { return true; }
        };
        return new Done;
    }
    std::uint64_t get_data_size() const override { return 0; }
    void unload() override {}

    const Resources *given = nullptr;
};

TEST(ResourcesTest, LoadersSeeTheCollectionOnlyWhenItIsAGlResourceCollection)
{
    DataFile::BuiltinSource source;
    source.add_object("tex", "data");
    Resources gl_files;
    DataFile::Collection plain_files;
    gl_files.add_source(source);
    plain_files.add_source(source);

    ResourceManager manager;
    manager.set_async_loads(false);
    ProbeResource from_gl, from_plain;
    from_gl.set_manager(&manager);
    from_plain.set_manager(&manager);
    manager.set_resource_location(from_gl, gl_files, "tex");
    manager.set_resource_location(from_plain, plain_files, "tex");
    manager.load_resource(from_gl);
    manager.load_resource(from_plain);
    EXPECT_EQ(from_gl.given, &gl_files);
    EXPECT_EQ(from_plain.given, nullptr);
}

TEST(ResourcesTest, SrgbConversionIsOffUntilSet)
{
    Resources res;
    EXPECT_FALSE(res.get_srgb_conversion());
    res.set_srgb_conversion(true);
    EXPECT_TRUE(res.get_srgb_conversion());
}

TEST(ResourcesTest, TexturesReadTheSrgbSettingThroughTheCollection)
{
    Resources res;
    DataFile::Collection plain;
    EXPECT_FALSE(Texture::get_srgb_conversion(&res));
    res.set_srgb_conversion(true);
    EXPECT_TRUE(Texture::get_srgb_conversion(&res));
    EXPECT_TRUE(Texture::get_srgb_conversion(ResourceManager::as_resources(&res)));
    EXPECT_FALSE(Texture::get_srgb_conversion(ResourceManager::as_resources(&plain)));
    EXPECT_FALSE(Texture::get_srgb_conversion(nullptr));
}

Color load_diffuse(DataFile::Collection &collection, const std::string &channels)
{
    Material material;
    Testing::load_text(Material::Loader(material, collection), "diffuse " + channels + ";");
    return material.get_diffuse();
}

TEST(ResourcesTest, MaterialColoursAreDecodedFromSrgbWhenSet)
{
    Resources res;
    EXPECT_EQ(load_diffuse(res, "0.5 0.5 0.5 0.5"), Color(0.5f, 0.5f, 0.5f, 0.5f));
    res.set_srgb_conversion(true);
    const struct {
        float written, decoded;
    } channels[] = {
        {0.5f, 0.21404114f},
        {1, 1},
        {0, 0},
        // The linear piece reaches up to 0.04045 itself.
        {0.04045f, 0.04045f / 12.92f},
        {0.0405f, 0.00313474f},
        // Nothing is clamped; negative values are on the linear piece.
        {-0.5f, -0.5f / 12.92f},
        {2, 4.9538457f},
    };
    for (const auto &c : channels) {
        const std::string written = std::to_string(c.written);
        const Color decoded = load_diffuse(res, written + " " + written + " 0 " + written);
        EXPECT_NEAR(decoded.r, c.decoded, 1e-6f * std::max(1.0f, c.decoded)) << c.written;
        EXPECT_EQ(decoded.g, decoded.r);
        EXPECT_EQ(decoded.b, 0);
        EXPECT_EQ(decoded.a, c.written) << "alpha stays";
    }
}

// The compiler opens its imports from the same source.
TEST(ResourcesTest, BuiltinsAreTheShaderModulesSource)
{
    EXPECT_EQ(&Resources::get_builtins(), &get_shaderlib());
    std::unique_ptr<IO::Seekable> module(Resources::get_builtins().open("phong.glsl"));
    EXPECT_TRUE(module);
}

} // namespace
} // namespace Qor::GL
