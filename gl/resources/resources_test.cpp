#include "gl/resources/resources.h"

#include "datafile/builtinsource.h"
#include "gl/resource.h"
#include "gl/resourcemanager.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/texture.h"
#include "io/seekable.h"

#include <gtest/gtest.h>

#include <memory>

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

// The compiler opens its imports from the same source.
TEST(ResourcesTest, BuiltinsAreTheShaderModulesSource)
{
    EXPECT_EQ(&Resources::get_builtins(), &get_shaderlib());
    std::unique_ptr<IO::Seekable> module(Resources::get_builtins().open("phong.glsl"));
    EXPECT_TRUE(module);
}

} // namespace
} // namespace Qor::GL
