/*
 * Checks which members a scene passes on for drawing, and in which order. The members draw
 * nothing; they write their names to a shared log, which is cleared between steps and compared as
 * a whole, so a missing, extra or misplaced call shows up.
 */
#include "gl/render/orderedscene.h"

#include "gl/render/boundingsphere.h"
#include "gl/render/camera.h"
#include "gl/render/placedrenderable.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

// A unit sphere at a place, or no sphere at all; notes the frame calls it gets.
class Member : public PlacedRenderable {
public:
    // The log is held by reference and must outlive the member; this also lets the const render
    // method write to it.
    Member(std::string name, const Vector3 &place, bool has_sphere,
           std::vector<std::string> &log)
        : name_(std::move(name))
        , has_sphere_(has_sphere)
        , log_(log)
    {
        set_matrix(Matrix::translation(place));
        sphere_.radius = 1;
        sphere_.empty = false;
    }

    const BoundingSphere *get_bounding_sphere() const override
    {
        // Null stands for unknown bounds, and such a member must not be culled.
        return has_sphere_ ? &sphere_ : nullptr;
    }
    void setup_frame(Renderer &) override { log_.push_back("setup " + name_); }
    void render(Renderer &, const Tag &tag) const override
    {
        log_.push_back(name_ + (tag == Tag("pass") ? "" : " in another pass"));
    }

private:
    std::string name_;
    bool has_sphere_;
    BoundingSphere sphere_;
    std::vector<std::string> &log_;
};

TEST(OrderedSceneGL, DrawsWhatTheCameraSeesInOrder)
{
    std::vector<std::string> log;
    Member ahead("ahead", Vector3(0, 0, -5), true, log);
    Member behind("behind", Vector3(0, 0, 5), true, log);
    Member unbounded("unbounded", Vector3(0, 0, 5), false, log);
    Member excluded("excluded", Vector3(0, 0, -5), true, log);
    OrderedScene scene;
    scene.add(behind);
    scene.add(excluded);
    scene.add(ahead);
    scene.add(unbounded);
    // Added a second time, so it must appear twice in each list where it is seen.
    scene.add(ahead);

    const Camera camera;
    const Tag pass("pass");
    {
        Renderer renderer(&camera);
        renderer.exclude(excluded);
        scene.setup_frame(renderer);
        EXPECT_EQ(log, (std::vector<std::string>{"setup behind", "setup excluded", "setup ahead",
                                                 "setup unbounded", "setup ahead"}));
        log.clear();
        scene.render(renderer, pass);
        // "behind" is culled and "excluded" skipped by the renderer, though it stands where
        // "ahead" does.
        EXPECT_EQ(log, (std::vector<std::string>{"ahead", "unbounded", "ahead"}));

        // Seen through the renderer's current model-view: the scene moved 10 units away.
        log.clear();
        Renderer::Push push(renderer);
        renderer.transform(Matrix::translation(Vector3(0, 0, -10)));
        scene.render(renderer, pass);
        // "behind" moves from z = 5 to -5, into view, and "ahead" from -5 to -15, out of it.
        EXPECT_EQ(log, (std::vector<std::string>{"behind", "unbounded"}));
    }

    // Without a camera everything is drawn.
    log.clear();
    Renderer renderer;
    scene.render(renderer, pass);
    // "excluded" is back because the exclusion belonged to the earlier renderer, not to the scene.
    EXPECT_EQ(log, (std::vector<std::string>{"behind", "excluded", "ahead", "unbounded", "ahead"}));
}

} // namespace
} // namespace Qor::GL
