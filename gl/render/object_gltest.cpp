/*
 * Exercises objects against a live GL context: loading and copying levels of detail, the errors of
 * bad levels, the bounding sphere and the drawing of instances. A fixture fills a collection with
 * small items, which the object texts name and the tests compare by address. What was drawn is
 * read back through an instance that records the current mesh, or from pixels; the sphere is
 * checked against values worked out by hand.
 */
#include <gtest/gtest.h>

#include "gl/render/object.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/objectinstance.h"
#include "gl/render/renderer.h"
#include "gl/render/technique.h"
#include "gl/resourcemanager.h"
#include "gl/testing/drawing.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/placedprogram.h"
#include "gl/testing/testshaders.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Testing::load_error;
using Testing::load_text;

// Meshes "m0" to "m2" (a point each), a technique "t" whose default pass draws in white with a
// program of the renderer's matrices, and the program "p" itself.
class Objects : public testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest leaves out the test body after a skip here, so no test meets an unfilled
        // collection; TearDown still runs.
        if (!ARB_shader_objects || !ARB_vertex_shader || !ARB_fragment_shader)
            GTEST_SKIP() << "no shaders";
        // The program goes in first, since the technique's text below names it.
        collection.add("p", Testing::placed_program(Testing::constant_fragment()).release());
        // The meshes are alike on purpose: the tests tell them apart by address, not by what they
        // draw.
        for (const char *name : {"m0", "m1", "m2"}) {
            auto *mesh = new Mesh;
            collection.add(name, mesh);
            MeshBuilder builder(*mesh);
            builder.begin(POINTS);
            builder.vertex(0, 0, 0);
            builder.end();
        }
        auto *technique = new Technique;
        collection.add("t", technique);
        load_text(Technique::Loader(*technique, collection), "pass \"\" { shader \"p\"; };");
    }

    // Runs before the fixture's members are destroyed, so the program is no longer bound when the
    // collection goes.
    void TearDown() override { Program::unbind(); }

    // Loads on top of what the object already holds, so repeated calls build it up in steps.
    void load(Object &object, const std::string &text)
    {
        load_text(Object::Loader(object, collection), text, "test.obj");
    }

    const Mesh *mesh(const char *name) { return &collection.get<Mesh>(name); }
    const Technique *technique() { return &collection.get<Technique>("t"); }

    // Outlives the locals of a test body, so the items that an object points to last as long as
    // the object.
    DataFile::Collection collection;
};

// Records the mesh it was drawn with, at the level of detail it asks for.
class Probe : public ObjectInstance {
public:
    Probe(const Object &object, int level)
        : ObjectInstance(object)
        , level_(level)
    {}

    // Passes the level on as given, even out of range, so that the clamping tested is the object's
    // own.
    int get_level_of_detail(const Renderer &) const override { return level_; }

    // Called after the mesh is drawn but still inside the pass's state, where the renderer's
    // current mesh is the one just drawn. Each draw adds one entry, so an empty list means that
    // nothing was drawn.
    void finish_render(Renderer &renderer, const Tag &) const override
    {
        drawn.push_back(renderer.get_state().mesh);
    }

    mutable std::vector<const Mesh *> drawn;

private:
    int level_;
};

// Levels 1 and 2 name only a mesh and get their technique from the copy of the level before. With
// three levels, a request for 7 or -1 must draw level 2.
TEST_F(Objects, LevelsOfDetailAreClampedToTheLast)
{
    Object object;
    load(object, "mesh \"m0\";\n"
                 "technique \"t\";\n"
                 "level_of_detail 1 { mesh \"m1\"; };\n"
                 "level_of_detail 2 { mesh \"m2\"; };\n");
    ASSERT_EQ(object.get_n_levels(), 3u);
    EXPECT_EQ(object.get_technique(2), technique());
    EXPECT_EQ(object.get_mesh(3), nullptr);

    struct Case {
        int level;
        const char *mesh;
    };
    Renderer renderer;
    for (const Case &c :
         {Case{0, "m0"}, Case{1, "m1"}, Case{2, "m2"}, Case{7, "m2"}, Case{-1, "m2"}}) {
        // A new probe for each case, so that its list holds this one draw alone.
        const Probe probe(object, c.level);
        renderer.render(probe, Tag());
        EXPECT_EQ(probe.drawn, std::vector<const Mesh *>{mesh(c.mesh)}) << "level " << c.level;
        // Back at depth 0, whatever the draw pushed has been popped.
        EXPECT_EQ(renderer.get_depth(), 0u);
    }

    // A tag without a pass draws nothing and pushes nothing.
    const Probe probe(object, 0);
    renderer.render(probe, Tag("shadow"));
    EXPECT_TRUE(probe.drawn.empty());
}

TEST_F(Objects, LevelErrors)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // A new object has level 0 only, so level 2 skips one and is out of range. In the second case
    // level 1 is the next one, but level 0 still lacks its technique.
    const std::vector<Case> cases = {
        {"mesh \"m0\"; technique \"t\";\nlevel_of_detail 2 { };",
         "test.obj:2: std::out_of_range (Object::LodLoader::LodLoader)"},
        {"mesh \"m0\";\nlevel_of_detail 1 { };",
         "test.obj:2: Qor::GL::invalid_operation (Object::LodLoader::LodLoader)"},
        {"mesh \"missing\";", "test.obj:1: Qor::key_error (\"missing\")"},
        {"bounding_sphere_hint 0 0 0;", "test.obj:1: "},
    };
    for (const Case &c : cases) {
        Object object;
        const std::string error =
            load_error(Object::Loader(object, collection), c.text, "test.obj");
        // Only the start is compared: the last case, a hint with three of its four numbers, fixes
        // just the file and the line.
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
    }
    Object object;
    // Without a collection there is nothing to look a name up in, so even a valid name fails.
    EXPECT_EQ(load_error(Object::Loader(object), "technique \"t\";"),
              "test:1: Qor::DataFile::no_collection (Qor::GL::Object)");

    // The failed load left level 0 empty, so level 1 is refused. Once level 0 is complete, level 2
    // is still one too far, while setting a mesh at level 1 creates it with level 0's technique.
    EXPECT_THROW(object.set_technique(1, technique()), invalid_operation);
    object.set_mesh(0, mesh("m0"));
    object.set_technique(0, technique());
    EXPECT_THROW(object.set_mesh(2, mesh("m1")), std::out_of_range);
    object.set_mesh(1, mesh("m1"));
    EXPECT_EQ(object.get_technique(1), technique());

    // Drawing needs a technique.
    Renderer renderer;
    const Object empty;
    EXPECT_THROW(renderer.render(empty, Tag()), std::logic_error);
}

// Whether every point lies within the sphere.
void expect_enclosed(const BoundingSphere &sphere, const std::vector<Vector3> &points)
{
    // The factor used below allows for rounding: with a radius of 2, a point may lie up to 2.0002
    // from the center.
    EXPECT_FALSE(sphere.empty);
    for (const Vector3 &p : points)
        EXPECT_LE(length(p - sphere.center), sphere.radius * 1.0001f);
}

TEST_F(Objects, BoundingSpheresEncloseTheMeshesOfEveryLevel)
{
    Object object;
    load(object, "bounding_sphere_hint 1 2 3 4;");
    EXPECT_EQ(object.get_bounding_sphere()->center, Vector3(1, 2, 3));
    EXPECT_EQ(object.get_bounding_sphere()->radius, 4);

    // The farthest point from the origin, then the farthest from that one, span the first
    // sphere.
    load(object, "mesh { vertices VERTEX3 { vertex -1 0 0; vertex 1 0 0; vertex 3 0 0; }; };\n"
                 "technique \"t\";\n");
    // (3, 0, 0) is farthest from the origin and (-1, 0, 0) farthest from that, 4 away: the center
    // is their midpoint and the radius half the span. The hint no longer counts.
    Testing::expect_near(object.get_bounding_sphere()->center, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(object.get_bounding_sphere()->radius, 2);

    // With a further level: the span from (3, 0, 0) to (0, 2.9, 0), grown to take in
    // (1, -1, 2.5).
    load(object, "level_of_detail 1 {\n"
                 "  mesh { vertices VERTEX3 { vertex 0 2.9 0; vertex 1 -1 2.5; }; };\n"
                 "};\n");
    expect_enclosed(*object.get_bounding_sphere(),
                    {{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, 2.9f, 0}, {1, -1, 2.5f}});
    // The span gives center (1.5, 1.45, 0) and radius 2.086. (-1, 0, 0) lies 2.890 away, so the
    // radius grows to (2.086 + 2.890) / 2 = 2.488 and the center moves 0.402 towards the point.
    // (1, -1, 2.5) is then 3.366 away, which gives (2.488 + 3.366) / 2 = 2.927.
    Testing::expect_near(object.get_bounding_sphere()->center,
                         Vector3(1.13248f, 0.955239f, 0.325926f), 1e-4f);
    EXPECT_NEAR(object.get_bounding_sphere()->radius, 2.92696f, 1e-4f);

    // Flat positions lie at z = 0.
    Mesh flat(VERTEX2);
    MeshBuilder builder(flat);
    builder.vertex(0, 0);
    builder.vertex(4, 0);
    builder.vertex(4, 3);
    // Built once the vertices are in, because the constructor takes the sphere from them.
    const Object flat_object(&flat, technique());
    EXPECT_EQ(flat_object.get_bounding_sphere()->center.z(), 0);
    expect_enclosed(*flat_object.get_bounding_sphere(), {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
}

TEST_F(Objects, AManagedMeshGivesTheSphereOnceLoaded)
{
    DataFile::BuiltinSource files;
    files.add_object("far.mesh", "vertices VERTEX3 { vertex 0 0 -5; vertex 0 0 5; };");
    collection.add_source(files);
    ResourceManager manager;
    // With manual, synchronous loading the mesh stays unloaded until the test asks for it, so the
    // object starts with an empty sphere.
    manager.set_loading_policy(ResourceManager::LOAD_MANUALLY);
    manager.set_async_loads(false);
    Mesh managed(&manager);
    manager.set_resource_location(managed, collection, "far.mesh");

    auto object = std::make_unique<Object>(&managed, technique());
    EXPECT_TRUE(object->get_bounding_sphere()->empty);
    manager.load_resource(managed);
    manager.tick();
    EXPECT_FALSE(object->get_bounding_sphere()->empty);
    // The two vertices are 10 apart, so the radius is 5.
    EXPECT_EQ(object->get_bounding_sphere()->radius, 5);

    // The object stops observing the mesh when it goes first, or when a mesh defined inline
    // takes the mesh's place.
    object.reset();
    auto replaced = std::make_unique<Object>(&managed, technique());
    load(*replaced, "mesh { vertices VERTEX3 { vertex 0 0 0; }; };");
    replaced.reset();
    // Loads the mesh again with both objects gone: an observer left registered would be called
    // here after its destruction.
    managed.unload();
    manager.load_resource(managed);
    manager.tick();
}

TEST_F(Objects, InstancesDrawAtTheirPlacement)
{
    // A square of side 0.2 around the origin, in clip coordinates without a camera.
    Mesh square;
    MeshBuilder builder(square);
    builder.begin(TRIANGLE_FAN);
    builder.vertex(-0.1f, -0.1f, 0);
    builder.vertex(0.1f, -0.1f, 0);
    builder.vertex(0.1f, 0.1f, 0);
    builder.vertex(-0.1f, 0.1f, 0);
    builder.end();
    const Object object(&square, technique());

    ObjectInstance instance(object);
    load_text(ObjectInstance::Loader(instance),
              "transform { position 0.5 -0.5 0; scale 2; euler_z 45; };");
    // The instance hands out the object's own sphere, which does not include the placement.
    EXPECT_EQ(instance.get_bounding_sphere(), object.get_bounding_sphere());
    EXPECT_EQ(instance.get_instance_key(), &object);

    Testing::clear_to_black();
    instance.render(Tag());
    const Testing::Rgb white{255, 255, 255};
    const Testing::Rgb black{0, 0, 0};
    // Moved to the centre of the lower right quarter, turned and scaled: a corner reaches
    // 0.28 from its centre along the axes.
    const auto pixel = Testing::read_clip_pixel;
    EXPECT_EQ(pixel(0.5f, -0.5f), white);
    // These two points show the turn. The turned square covers offsets with |x| + |y| up to 0.28:
    // (0.25, 0) is inside and (0.17, 0.17), with a sum of 0.34, outside. Unturned, with a half
    // side of 0.2, it would be the other way round.
    EXPECT_EQ(pixel(0.5f + 0.25f, -0.5f), white);
    EXPECT_EQ(pixel(0.5f + 0.17f, -0.5f + 0.17f), black);
    EXPECT_EQ(pixel(0, 0), black);

    // Drawn directly, the object has no placement.
    Testing::clear_to_black();
    {
        Renderer renderer;
        renderer.render(object, Tag());
    }
    EXPECT_EQ(pixel(0, 0), white);
    EXPECT_EQ(pixel(0.5f, -0.5f), black);
}

} // namespace
} // namespace Qor::GL
