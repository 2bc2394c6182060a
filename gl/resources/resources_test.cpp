/*
 * Checks how a GL resource collection is set up and how it finds, makes and stores items, with no
 * texture, program or mesh being made. The first tests read the registered types and the settings
 * of a bare collection. A probe resource then shows which collection a loader is given, and
 * materials show the sRGB setting at work during loading. The fixture further down serves item
 * texts by name, loads collection files that refer to them and to each other, and looks at what
 * stays stored after errors and duplicates.
 */
#include "gl/resources/resources.h"

#include "core/key_error.h"
#include "core/type_mismatch.h"
#include "datafile/builtinsource.h"
#include "datafile/data_error.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "gl/render/technique.h"
#include "gl/resource.h"
#include "gl/resourcemanager.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/testing/loadtext.h"
#include "gl/texture1d.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"
#include "io/seekable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using DataFile::CollectionItemTypeBase;

// The whole content of a stream, which is then deleted; empty for none.
std::string read_all(IO::Seekable *stream)
{
    // Owns the stream from here on, so it is deleted on every way out, also when a read throws.
    std::unique_ptr<IO::Seekable> owned(stream);
    std::string text;
    char block[256];
    // Reads blocks of up to 256 bytes until a read gives 0. For a null stream the count is 0 at
    // once, and the text stays empty.
    while (unsigned n = owned ? owned->read(block, sizeof block) : 0)
        text.append(block, n);
    return text;
}

// The name can be empty because a request for a definite item class does not look at the suffix.
// As a template of one signature it also gives the table below a function for each class.
template <typename T>
const CollectionItemTypeBase *type_of(const Resources &res)
{
    return res.get_type<T>("");
}

// The order is part of what is checked: the 2D array type stands last, and the last texture type
// gets the plain texture requests that no suffix decides.
TEST(ResourcesTest, RegistersTheItemTypesInOrder)
{
    // Three types have a creator: mesh, shader and texture2d. The last column marks the five types
    // whose items can be handed out as a plain Texture.
    const struct {
        const CollectionItemTypeBase *(*type)(const Resources &);
        std::string keyword;
        std::vector<std::string> suffixes;
        bool creator;
        bool texture;
    } registry[] = {
        {&type_of<Animation>, "animation", {".anim"}, false, false},
        {&type_of<Armature>, "armature", {".arma"}, false, false},
        {&type_of<Camera>, "camera", {".camera"}, false, false},
        {&type_of<Font>, "font", {".font"}, false, false},
        {&type_of<KeyFrame>, "keyframe", {".kframe"}, false, false},
        {&type_of<Lighting>, "lighting", {".lightn"}, false, false},
        {&type_of<Material>, "material", {".mat"}, false, false},
        {&type_of<Mesh>, "mesh", {".mesh"}, true, false},
        {&type_of<Object>, "object", {".object"}, false, false},
        {&type_of<PipelineTemplate>, "pipeline", {".pipe"}, false, false},
        {&type_of<Pose>, "pose", {".pose"}, false, false},
        {&type_of<Program>, "shader", {".shader", ".glsl"}, true, false},
        {&type_of<Technique>, "technique", {".tech"}, false, false},
        {&type_of<Texture1D>, "texture1d", {".tex1d"}, false, true},
        {&type_of<Texture2D>, "texture2d", {".tex2d", ".png", ".jpg"}, true, true},
        {&type_of<Texture3D>, "texture3d", {".tex3d"}, false, true},
        {&type_of<TextureCube>, "texture_cube", {".texcb"}, false, true},
        {&type_of<Texture2DArray>, "texture2d_array", {".tex2da"}, false, true},
    };
    const Resources res;
    const std::vector<const CollectionItemTypeBase *> types = res.get_item_types();
    // Must stop the test on a mismatch, since the loop indexes the table by the position of the
    // type.
    ASSERT_EQ(types.size(), std::size(registry));
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto &row = registry[i];
        // Compares pointers: the list and the typed lookup have to give the very same type object
        // of this collection.
        EXPECT_EQ(types[i], row.type(res)) << row.keyword;
        EXPECT_EQ(types[i]->get_keyword(), row.keyword);
        EXPECT_EQ(types[i]->get_suffixes(), row.suffixes) << row.keyword;
        EXPECT_EQ(types[i]->can_create(), row.creator) << row.keyword;
        EXPECT_EQ(types[i]->find_extractor<Texture>() != nullptr, row.texture) << row.keyword;
    }
}

TEST(ResourcesTest, PlainTextureRequestsChooseTheTypeBySuffix)
{
    // The suffix is compared with its case, so ".PNG" is not ".png", and it counts only with
    // something in front of it, so the bare name ".png" is not a picture.
    const struct {
        std::string name;
        std::string keyword;
    } requests[] = {
        {"a.tex1d", "texture1d"},
        {"a.tex2d", "texture2d"},
        {"a.png", "texture2d"},
        {"a.jpg", "texture2d"},
        {"a.tex3d", "texture3d"},
        {"a.texcb", "texture_cube"},
        {"a.tex2da", "texture2d_array"},
        // Anything else goes to the last texture type.
        {"a.jpeg", "texture2d_array"},
        {"a.PNG", "texture2d_array"},
        {".png", "texture2d_array"},
        {"a", "texture2d_array"},
        {"", "texture2d_array"},
    };
    // Choosing a type needs no source; none of these names exists anywhere.
    const Resources res;
    for (const auto &r : requests)
        EXPECT_EQ(res.get_type<Texture>(r.name)->get_keyword(), r.keyword) << r.name;
    // A request for the class itself ignores the suffix.
    EXPECT_EQ(res.get_type<Texture2D>("a.jpeg")->get_keyword(), "texture2d");
}

TEST(ResourcesTest, SettingsStartAtTheirDefaults)
{
    Resources res;
    EXPECT_EQ(res.get_default_texture_anisotropy(), 1.0f);
    EXPECT_FALSE(res.get_srgb_conversion());
    EXPECT_EQ(res.get_resource_manager(), nullptr);
    res.set_srgb_conversion(true);
    EXPECT_TRUE(res.get_srgb_conversion());
    // Set before GL is asked.
    res.set_default_texture_filter(NEAREST);
    EXPECT_EQ(res.get_default_texture_filter(), NEAREST);
}

// Loads at once and remembers the GL resource collection it was given.
class ProbeResource : public Resource {
public:
    // Leaves the manager before the object is gone, so the manager keeps no pointer to it. The
    // manager must therefore still be alive at this point.
    ~ProbeResource() override { set_manager(nullptr); }

    // Ignores the data and notes the pointer, which is null if the collection is not a GL resource
    // collection.
    AsyncLoader *load(IO::Seekable &, const Resources *res) override
    {
        given = res;
        // A loader with nothing to do: it asks for no synchronous step and reports itself finished
        // at the first call of process.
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

// Both collections serve the same object from one source, so their own type is the only difference
// between the two loads.
TEST(ResourcesTest, LoadersSeeTheCollectionOnlyWhenItIsAGlResourceCollection)
{
    DataFile::BuiltinSource source;
    source.add_object("tex", "data");
    Resources gl_files;
    DataFile::Collection plain_files;
    gl_files.add_source(source);
    plain_files.add_source(source);

    ResourceManager manager;
    // The load runs inside load_resource, so the noted pointers can be compared straight
    // afterwards.
    manager.set_async_loads(false);
    // Declared after the manager and so destroyed before it, as their destructor requires.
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

// Without a GL resource collection there is no setting to read, and the answer is false.
// as_resources turns a plain collection into null, which leads to the same answer.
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

// Loads one statement, such as "diffuse 1 0 0 1;", into a new material. The loader gets the
// collection, and through it the sRGB setting that holds at that moment.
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
    // Up to 0.04045 the value is divided by 12.92; above that it is ((c + 0.055)/1.055)^2.4. So
    // 0.5 gives about 0.214, and 2 gives (2.055/1.055)^2.4, about 4.954.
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
        // Six decimals, which is enough for the values in the table: 0.04045 is written as
        // "0.040450" and stays on its side of the limit.
        const std::string written = std::to_string(c.written);
        // The same value goes to red, green and alpha, with blue at 0, so one load shows both the
        // decoded channels and the untouched alpha.
        const Color decoded = load_diffuse(res, written + " " + written + " 0 " + written);
        // The tolerance is absolute up to 1 and grows with larger results, about 5e-6 for the last
        // row.
        EXPECT_NEAR(decoded.r, c.decoded, 1e-6f * std::max(1.0f, c.decoded)) << c.written;
        EXPECT_EQ(decoded.g, decoded.r);
        EXPECT_EQ(decoded.b, 0);
        EXPECT_EQ(decoded.a, c.written) << "alpha stays";
    }
}

// The texts of item files, served by name after the built-in modules.
class ResourcesFiles : public testing::Test {
protected:
    ResourcesFiles() { res.add_source(files); }

    // Adding a name again serves the new text. The text is passed without a length, so it has to
    // be plain text that ends at its first zero byte.
    void add(const std::string &name, const std::string &text)
    {
        texts.push_back(text);
        files.add_object(name, texts.back().c_str());
    }

    // Gives the error text of the load, or an empty string if it succeeded. "items" stands for the
    // file name in the positions, as in "items:2:".
    std::string load_collection(const std::string &text)
    {
        return Testing::load_error(DataFile::Collection::Loader(res), text, "items");
    }

    // The source is given pointers into these strings. A list does not move its elements when it
    // grows, and as the first member it is destroyed last, after the collection and the source.
    std::list<std::string> texts;
    DataFile::BuiltinSource files;
    Resources res;
};

// A file cannot replace a built-in module by taking its name, while names that are not built in
// are still found behind them.
TEST_F(ResourcesFiles, BuiltinModulesComeFirst)
{
    add("phong.glsl", "not the built-in module");
    add("warm.mat", "diffuse 1 0.5 0 1;");
    const std::string module = read_all(res.open_raw("phong.glsl"));
    // The text added above begins with "not", so this already tells the two apart.
    EXPECT_EQ(module.rfind("import", 0), 0u);
    EXPECT_EQ(module, read_all(Resources::get_builtins().open("phong.glsl")));
    EXPECT_EQ(&Resources::get_builtins(), &get_shaderlib());
    EXPECT_EQ(res.get<Material>("warm.mat").get_diffuse(), Color(1, 0.5f, 0, 1));
}

// Items that refer to others by name get the collection: a pose finds its armature, a keyframe
// its pose, an animation its armature and keyframes, a pipeline the lighting of its pass.
TEST_F(ResourcesFiles, CollectionFilesUseTheTypeKeywords)
{
    // The armature is in a file of its own, and the collection text names it: references reach
    // items in a source as well as items stored earlier from the same text.
    add("body.arma", "link \"root\" {}; link \"arm\" { parent \"root\"; base 1 0 0; };");
    EXPECT_EQ(load_collection("pose \"bent\" { armature \"body.arma\"; link \"arm\" { rotation "
                              "0.5 0 0 1; }; };\n"
                              "keyframe \"start\" { position 1 2 3; pose \"bent\"; };\n"
                              "keyframe \"end\" { position 4 5 6; pose \"bent\"; };\n"
                              "animation \"wave\" { armature \"body.arma\"; keyframe \"start\"; "
                              "interval 2; keyframe \"end\"; };\n"
                              "material \"red\" { diffuse 1 0 0 1; };\n"
                              "lighting \"dusk\" { ambient 0.5 0.25 0; };\n"
                              "pipeline \"evening\" { pass \"\" \"scene\" { lighting "
                              "\"dusk\"; }; };"),
              "");
    const Armature &body = res.get<Armature>("body.arma");
    const Pose &bent = res.get<Pose>("bent");
    EXPECT_EQ(bent.get_armature(), &body);
    EXPECT_EQ(res.get<KeyFrame>("start").get_pose(), &bent);
    const Animation &wave = res.get<Animation>("wave");
    EXPECT_EQ(wave.get_armature(), &body);
    // Stops the test before the second keyframe is indexed.
    ASSERT_EQ(wave.get_keyframes().size(), 2u);
    EXPECT_EQ(wave.get_keyframes()[1].keyframe.get(), &res.get<KeyFrame>("end"));
    // The first keyframe is at time 0 and the interval puts the second at 2 seconds, where the
    // animation ends.
    EXPECT_EQ(wave.get_duration(), Time::sec * 2);
    EXPECT_EQ(res.get<Material>("red").get_diffuse(), Color(1, 0, 0, 1));
    // Three numbers are enough for the ambient colour; alpha is then 1.
    EXPECT_EQ(res.get<Lighting>("dusk").get_ambient(), Color(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(res.get<PipelineTemplate>("evening").passes.at(0).lighting.get(),
              &res.get<Lighting>("dusk"));
}

TEST_F(ResourcesFiles, FailedLoadsStoreNothingAndRetryFromTheStart)
{
    // The first statement is valid and the second is not, so the load fails with the colour
    // already read.
    add("late.mat", "diffuse 1 0 0 1;\nshininess \"high\";");
    EXPECT_THROW(res.get<Material>("late.mat"), DataFile::data_error);
    EXPECT_EQ(res.get_status("late.mat", *type_of<Material>(res)), 2) << "not stored";
    EXPECT_THROW(res.get_var("late.mat", nullptr), key_error);

    // Takes the place of the first text under the same name; the next get finds no stored item and
    // loads this one.
    add("late.mat", "diffuse 0 1 0 1;\nshininess 4;");
    const Material &late = res.get<Material>("late.mat");
    EXPECT_EQ(late.get_diffuse(), Color(0, 1, 0, 1));
    EXPECT_EQ(late.get_shininess(), 4);
}

// Names are shared by all item types, so a lighting cannot take the name of a material either.
TEST_F(ResourcesFiles, DuplicateNamesKeepTheFirstItem)
{
    EXPECT_EQ(load_collection("material \"a\" { diffuse 1 0 0 1; };\n"
                              "material \"a\" { diffuse 0 1 0 1; };"),
              "items:2: Qor::key_error (\"a\")");
    EXPECT_EQ(load_collection("lighting \"a\";"), "items:1: Qor::key_error (\"a\")");
    EXPECT_EQ(res.get<Material>("a").get_diffuse(), Color(1, 0, 0, 1));
    // The name is stored, but as another type, and that is a different error from a missing name.
    EXPECT_THROW(res.get<Lighting>("a"), type_mismatch);
}

// Each collection has type objects of its own but uses the one built-in source, which must survive
// the end of any of them.
TEST(ResourcesTest, CollectionsShareTheBuiltinSource)
{
    Resources kept;
    {
        Resources gone;
        // Compares what the two objects stand for; they belong to different collections and have
        // different addresses.
        EXPECT_TRUE(type_of<Material>(kept)->is_same_type(*type_of<Material>(gone)));
        EXPECT_FALSE(type_of<Texture2D>(kept)->is_same_type(*type_of<Texture3D>(gone)));
        // Translates a type of one collection into the matching object of the other.
        EXPECT_EQ(gone.find_equivalent_type(*type_of<Pose>(kept)), type_of<Pose>(gone));
        EXPECT_NE(read_all(gone.open_raw("unlit.glsl")), "");
    }
    // The other collection is destroyed by now, and the built-in module can still be read.
    EXPECT_EQ(read_all(kept.open_raw("unlit.glsl")).rfind("import", 0), 0u);
}

} // namespace
} // namespace Qor::GL
