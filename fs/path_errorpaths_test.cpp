#include "fs/filesystem.h"
#include "fs/path.h"
#include "fs/pathutils.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

// Every allocation of a change to a path made to fail in turn: the path must then be the one
// it was, down to its components, so that later joins build on it as on an untouched one.

namespace Qor::FS {
namespace {

using Testing::AllocationHooks;

// The same text and components as the path that the text parses into.
void expect_whole(const Path &path)
{
    const Path parsed(path.str());
    ASSERT_EQ(path.size(), parsed.size()) << path;
    for (int i = 0; i < static_cast<int>(path.size()); ++i)
        EXPECT_EQ(path[i], parsed[i]) << path << " component " << i;
}

// Names longer than a string holds in itself, so that every step allocates.
const struct {
    const char *path;
    const char *other;
} joins[] = {
    {"/usr/local/share/a-directory-with-a-long-name", "data/another-long-directory/file.txt"},
    {"relative/a-directory-with-a-long-name", "../sibling-with-a-long-name/../x/y"},
    {"", "a-file-name-long-enough-to-allocate"},
    {".", "../../up-two-levels-and-a-long-name"},
    {"../..", "../still-going-up-with-a-long-name/../and-down-with-a-long-name"},
    {"a/b/c-with-a-long-name-as-well", "/an-absolute-path/that-replaces-it"},
    {"/", "a-name-at-the-root-long-enough/..//b"},
    {"deep/deeper/deepest-with-a-long-name", "../../../../../.."},
};

TEST(PathErrorPaths, AJoinThatThrowsLeavesThePathAsItWas)
{
    for (const auto &c : joins) {
        SCOPED_TRACE(testing::Message() << c.path << " / " << c.other);
        const Path other(c.other);
        const Path joined = Path(c.path) / other;
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return Path(c.path); }, [&](Path &path) { path /= other; },
            [&](Path &path, std::size_t) {
                EXPECT_EQ(path, Path(c.path));
                expect_whole(path);
                EXPECT_EQ(path / "..", Path(c.path) / "..");
                path /= other;
                EXPECT_EQ(path, joined);
                expect_whole(path);
            });
        EXPECT_GT(walked, 0u);
    }
}

// Through a second name for the path, which the warning of a self-assignment does not see.
void join_with_itself(Path &path)
{
    const Path &same = path;
    path /= same;
}

TEST(PathErrorPaths, AJoinWithItselfThatThrowsLeavesThePathAsItWas)
{
    for (const auto &c : joins) {
        SCOPED_TRACE(c.path);
        const Path original(c.path);
        // An absolute path joined with itself stays itself, as the empty path does: nothing
        // to allocate.
        if (original.is_absolute() || original.str().empty())
            continue;
        const Path joined = original / original;
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return original; }, [&](Path &path) { join_with_itself(path); },
            [&](Path &path, std::size_t) {
                EXPECT_EQ(path, original);
                expect_whole(path);
                join_with_itself(path);
                EXPECT_EQ(path, joined);
                expect_whole(path);
            });
        EXPECT_GT(walked, 0u);
    }
}

TEST(PathErrorPaths, AnAssignmentThatThrowsLeavesThePathAsItWas)
{
    for (const auto &c : joins) {
        SCOPED_TRACE(testing::Message() << c.path << " = " << c.other);
        const Path other(c.other);
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return Path(c.path); }, [&](Path &path) { path = other; },
            [&](Path &path, std::size_t) {
                EXPECT_EQ(path, Path(c.path));
                expect_whole(path);
                path = other;
                EXPECT_EQ(path, other);
                expect_whole(path);
            });
        EXPECT_GT(walked, 0u);
    }
}

// An iterator that fails to step stays on its component. It steps from a short component to
// a long one on either side, held in a copy, whose text has no room to spare: each step
// allocates.
TEST(PathErrorPaths, AStepThatThrowsLeavesTheIteratorAsItWas)
{
    const Path path("/a-first-long-component/short/a-second-long-component/tiny/a-third-long-one");
    struct Walk {
        Path::Iterator it;
        bool forward;
    };
    for (const bool forward : {true, false}) {
        for (const unsigned start : {2u, 4u}) {
            SCOPED_TRACE(testing::Message() << "forward " << forward << " from " << start);
            auto at = [&](unsigned position) {
                Path::Iterator it = path.begin();
                while (position-- > 0)
                    ++it;
                return it;
            };
            const Path::Iterator next = at(forward ? start + 1 : start - 1);
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                [&] {
                    const Path::Iterator stepped = at(start);
                    return Walk{stepped, forward};
                },
                [&](Walk &walk) { walk.forward ? ++walk.it : --walk.it; },
                [&](Walk &walk, std::size_t) {
                    EXPECT_TRUE(walk.it == at(start));
                    EXPECT_EQ(*walk.it, path[static_cast<int>(start)]);
                    walk.forward ? ++walk.it : --walk.it;
                    EXPECT_TRUE(walk.it == next);
                    EXPECT_EQ(*walk.it, *next);
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

// A program directory that fails to be found keeps the last answer, for the command it
// belongs to. The new command is longer than any before it, so that storing it allocates.
TEST(PathErrorPaths, AProgramDirectoryThatThrowsKeepsTheLastAnswer)
{
    const std::string last = "/x/a/p";
    const std::string next = "/x/a-longer-directory/" + std::string(200, 'b') + "/q";
    const auto dir_of = [](const std::string &command) {
        return dirname(realpath(command)).str();
    };
    const std::size_t walked = AllocationHooks::fail_each_in_turn(
        [&] { return get_bin_dir(last).str(); }, [&](auto &) { get_bin_dir(next); },
        [&](auto &, std::size_t) { EXPECT_EQ(get_bin_dir(last).str(), dir_of(last)); });
    EXPECT_GT(walked, 0u);
    EXPECT_EQ(get_bin_dir(next).str(), dir_of(next));
    EXPECT_EQ(get_bin_dir(last).str(), dir_of(last));
}

} // namespace
} // namespace Qor::FS
