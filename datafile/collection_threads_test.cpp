#include "datafile/collection.h"
#include "datafile/testitems.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;

enum Stage { STARTED, HELD, GO_ON };

// Made by its creator, each naming the next, as many as the limit; with a stage given, the last
// tells that the chain is held and waits until it may go on.
void make_chain(Nodes &nodes, std::atomic<Stage> *stage)
{
    nodes.make = [=](Nodes &coll, const std::string &name) -> Node * {
        const std::size_t n = std::stoul(name);
        if (n + 1 < Collection::max_load_depth)
            return new Node{&coll.get<Node>(std::to_string(n + 1))};
        if (stage) {
            stage->store(HELD);
            stage->notify_all();
            stage->wait(HELD);
        }
        return new Node;
    };
}

// Each thread nests its own loads: a chain held at the limit on another thread takes no level
// of this thread's, and their notes of what to take back do not mix.
TEST(CollectionThreads, EachThreadNestsItsOwnLoads)
{
    std::atomic<Stage> stage = STARTED;
    Nodes held;
    make_chain(held, &stage);
    std::string held_error;
    std::thread other([&] {
        held_error = error_of([&] { held.get<Node>("0"); });
        // Should it fail before it is held, this thread waits no longer.
        stage.store(HELD);
        stage.notify_all();
    });
    stage.wait(STARTED);
    Nodes nodes;
    make_chain(nodes, nullptr);
    // Caught, so that the other thread goes on.
    EXPECT_EQ(error_of([&] { nodes.get<Node>("0"); }), "");
    stage.store(GO_ON);
    stage.notify_all();
    other.join();
    EXPECT_EQ(held_error, "");
    EXPECT_EQ(length_of(held.get<Node>("0")), Collection::max_load_depth);
    EXPECT_EQ(length_of(nodes.get<Node>("0")), Collection::max_load_depth);
}

} // namespace
} // namespace Qor::DataFile
