/*
 * Checks the order in which an OrderedScene passes finish_frame to its members after each kind of
 * list edit, and how a scene loader handles ownership and instance names. Both tests read the
 * outcome from a log of strings that the members share: each appends to it when a frame finishes
 * or when it is destroyed, and the test compares the log with an expected list. Leftover entries
 * would spoil a comparison, so the log is cleared between observations.
 */
#include "gl/render/orderedscene.h"

#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// Writes its name into a log when the scene passes finish_frame on, and when destroyed.
class Member : public Renderable {
public:
    Member(std::string name, std::vector<std::string> &log)
        : name_(std::move(name))
        , log_(log)
    {}
    ~Member() override { log_.push_back("~" + name_); }

    void finish_frame() override { log_.push_back(name_); }
    void render(Renderer &, const Tag &) const override {}

private:
    std::string name_;
    // Held by reference, and the destructor still writes here: the log has to be declared before
    // the members, and before a scene that owns some.
    std::vector<std::string> &log_;
};

TEST(OrderedScene, ListOperations)
{
    std::vector<std::string> log;
    Member a("a", log), b("b", log), c("c", log), d("d", log);
    const struct {
        const char *name;
        std::function<void(OrderedScene &)> change;
        std::vector<std::string> order;
    } cases[] = {
        {"add appends", [&](OrderedScene &) {}, {"a", "b", "c"}},
        {"prepend", [&](OrderedScene &s) { s.prepend(d); }, {"d", "a", "b", "c"}},
        {"insert at 0 prepends", [&](OrderedScene &s) { s.insert(0, d); }, {"d", "a", "b", "c"}},
        {"insert in between", [&](OrderedScene &s) { s.insert(2, d); }, {"a", "b", "d", "c"}},
        {"insert at the end", [&](OrderedScene &s) { s.insert(3, d); }, {"a", "b", "c", "d"}},
        {"insert past the end appends", [&](OrderedScene &s) { s.insert(99, d); },
         {"a", "b", "c", "d"}},
        {"insert before a member", [&](OrderedScene &s) { s.insert_before(c, d); },
         {"a", "b", "d", "c"}},
        {"insert before the first entry of a member",
         [&](OrderedScene &s) {
             // The list is a, b, c, b here; d goes in at the first b, index 1, and the second b
             // stays last.
             s.add(b);
             s.insert_before(b, d);
         },
         {"a", "d", "b", "c", "b"}},
        {"insert before a stranger appends", [&](OrderedScene &s) { s.insert_before(d, a); },
         {"a", "b", "c", "a"}},
        {"remove takes every entry",
         [&](OrderedScene &s) {
             // With a at both ends, a remove that stopped at the first match would leave b, c, a.
             s.add(a);
             s.remove(a);
         },
         {"b", "c"}},
        {"remove of a stranger does nothing", [&](OrderedScene &s) { s.remove(d); },
         {"a", "b", "c"}},
    };
    for (const auto &c_ : cases) {
        SCOPED_TRACE(c_.name);
        OrderedScene scene;
        scene.add(a);
        scene.add(b);
        scene.add(c);
        c_.change(scene);
        // Drops the previous case's entries, since the scene is new for each case but the log is
        // not.
        log.clear();
        scene.finish_frame();
        EXPECT_EQ(log, c_.order);
    }
    log.clear();
}

// Adds a member for each "member" statement, which its second word, if any, names; like the
// statements of real members, it needs a collection.
class MemberLoader : public Scene::Loader {
public:
    MemberLoader(Scene &scene, std::vector<std::string> &log)
        : Scene::Loader(scene)
        , log_(log)
    {
        add_keywords();
    }
    MemberLoader(Scene &scene, DataFile::Collection &collection, InstanceMap &instances,
                 std::vector<std::string> &log)
        : Scene::Loader(scene, collection, &instances)
        , log_(log)
    {
        add_keywords();
    }

private:
    void add_keywords()
    {
        // One keyword with two signatures: the number of strings in the statement decides which
        // handler runs.
        add("member", &MemberLoader::member);
        add("member", &MemberLoader::named_member);
    }
    void member(const std::string &name) { named_member(name, ""); }
    void named_member(const std::string &name, const std::string &instance)
    {
        // Called only for its failure when the loader was built without a collection; it comes
        // first, so that no member is created then.
        get_collection();
        add_member(std::make_unique<Member>(name, log_), instance);
    }

    std::vector<std::string> &log_;
};

TEST(SceneLoader, MembersAreOwnedAndNamed)
{
    std::vector<std::string> log;
    Scene::Loader::InstanceMap instances;
    DataFile::Collection collection;
    Member outsider("outsider", log);
    instances["first"] = &outsider;
    {
        OrderedScene scene;
        Testing::load_text(MemberLoader(scene, collection, instances, log),
                           "member \"a\" \"first\";\nmember \"b\";\nmember \"c\" \"\";\n"
                           "member \"d\" \"first\";\n");
        scene.finish_frame();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
        // Still one entry: a and d share the name, and neither b without a name nor c with an
        // empty one was entered.
        ASSERT_EQ(instances.size(), 1u);
        log.clear();
        instances["first"]->finish_frame();
        EXPECT_EQ(log, std::vector<std::string>{"d"}) << "the later name replaces the earlier";

        // Removed members stay owned.
        scene.remove(*instances["first"]);
        // Had remove destroyed d, its "~d" would be wiped out here and missing from the list after
        // the scope.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~a", "~b", "~c", "~d"}));

    OrderedScene scene;
    EXPECT_THROW(Testing::load_text(MemberLoader(scene, log), "member \"a\";"),
                 DataFile::data_error);
}

} // namespace
} // namespace Qor::GL
