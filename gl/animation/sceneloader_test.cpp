/*
 * Loads scene texts through SceneLoader and checks which members reach the scene, which names
 * reach the instance map, and which error a bad text gives. The fixture supplies a collection that
 * holds one object, cube, and an empty instance map. Members is a scene that merely records the
 * pointers it is handed, so nothing is drawn.
 */
#include "gl/animation/sceneloader.h"

#include "datafile/collection.h"
#include "gl/animation/animatedobject.h"
#include "gl/render/object.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

// Keeps the members in the order added.
class Members : public Scene {
public:
    void add(Renderable &renderable) override { members.push_back(&renderable); }
    void remove(Renderable &) override {}
    void render(Renderer &, const Tag &) const override {}

    std::vector<Renderable *> members;
};

class SceneLoaderTest : public testing::Test {
protected:
    SceneLoaderTest() { collection.add("cube", cube); }

    // Kept to compare addresses: each member must refer to this very object, not to a copy.
    Object *cube = new Object;
    DataFile::Collection collection;
    Scene::Loader::InstanceMap instances;
};

TEST_F(SceneLoaderTest, ObjectsBecomeAnimatedMembersPlacedByTheirBlock)
{
    Members scene;
    Testing::load_text(SceneLoader(scene, collection, &instances),
                       "object \"cube\" \"a\" { position 1 2 3; scale 2; };\n"
                       "object \"cube\";\n"
                       "object \"cube\" \"\";\n");
    ASSERT_EQ(scene.members.size(), 3u);
    // Neither the missing name nor the empty one makes an entry.
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances["a"], scene.members[0]);
    for (Renderable *member : scene.members) {
        const auto *animated = dynamic_cast<const AnimatedObject *>(member);
        ASSERT_NE(animated, nullptr);
        EXPECT_EQ(&animated->get_object(), cube);
    }
    Matrix placed = Matrix::translation(Vector3(1, 2, 3));
    // One number after scale holds for all three axes.
    placed.scale(Vector3(2, 2, 2));
    Testing::expect_near(*scene.members[0]->get_matrix(), placed);
    Testing::expect_near(*scene.members[1]->get_matrix(), Matrix());
}

TEST_F(SceneLoaderTest, AFailedObjectIsNoMember)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // The first text fails at the lookup, the second inside the block, when the animated object
    // already exists; neither may leave a member or a name behind.
    for (const Case &c : {
             Case{"object \"sphere\" \"a\";", "test:1: Qor::key_error (\"sphere\")"},
             Case{"object \"cube\" \"a\" { position 1 2; };", "test:1: "},
         }) {
        Members scene;
        const std::string error =
            Testing::load_error(SceneLoader(scene, collection, &instances), c.text);
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
        EXPECT_TRUE(scene.members.empty());
        EXPECT_TRUE(instances.empty());
    }
    Members scene;
    EXPECT_EQ(Testing::load_error(SceneLoader(scene), "object \"cube\";"),
              "test:1: Qor::DataFile::no_collection (Qor::GL::Scene)");
}

} // namespace
} // namespace Qor::GL
