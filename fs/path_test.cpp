/*
 * Checks the path class and its helper functions purely on text, with tables of inputs and
 * expected results. Parsing comes first, since the later tests build their operands by parsing and
 * compare the normalised text that comes back. Indexing, iteration, joining, subpaths and ordering
 * follow, then the free functions that split, join and relate paths. Each table loop sets a trace
 * with the input, so a failing row can be told from its neighbours.
 */
#include "fs/path.h"
#include "fs/pathutils.h"
#include "strings/formatter.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::FS {
namespace {

// Copies through the iterators rather than by index, so the parse test also covers iteration.
std::vector<std::string> components(const Path &path)
{
    return std::vector<std::string>(path.begin(), path.end());
}

struct ParseCase {
    std::string input;
    // Expected both from parsing the input and from parsing that result once more.
    std::string text;
    std::vector<std::string> components;
};

TEST(PathTest, ParsesIntoNormalisedTextAndComponents)
{
    // A ".." cancels the named component before it, is dropped at the root, and otherwise stays.
    // In "a/b/../../../.." two of the four cancel b and a, which leaves "../..". A relative path
    // that does not start with ".." gets a leading "." component, so "a" has two components, not
    // one.
    const std::vector<ParseCase> cases = {
        {"", "", {}},
        {".", ".", {"."}},
        {"a", "./a", {".", "a"}},
        {"a/b/", "./a/b", {".", "a", "b"}},
        {"./a//b", "./a/b", {".", "a", "b"}},
        {"a/./b", "./a/b", {".", "a", "b"}},
        {"a/..", ".", {"."}},
        {"a/../..", "..", {".."}},
        {"../a", "../a", {"..", "a"}},
        {"../../a/../b", "../../b", {"..", "..", "b"}},
        {"/", "/", {"/"}},
        {"//a", "/a", {"/", "a"}},
        {"/..", "/", {"/"}},
        {"/a/..", "/", {"/"}},
        {"/a/b/../c", "/a/c", {"/", "a", "c"}},
        {"\\a\\b", "/a/b", {"/", "a", "b"}},
        {"D:\\x", "./D:/x", {".", "D:", "x"}},
        {"a/b/../../../..", "../..", {"..", ".."}},
        {"/a/b/c/../..", "/a", {"/", "a"}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.input);
        Path path(c.input);
        EXPECT_EQ(path.str(), c.text);
        EXPECT_EQ(components(path), c.components);
        EXPECT_EQ(path.size(), c.components.size());
        // Only a leading slash in the normalised text makes a path absolute, so "D:\\x" counts as
        // relative and the empty path does too.
        EXPECT_EQ(path.is_absolute(), !c.text.empty() && c.text[0] == '/');
        // The normalised text reads back as itself.
        EXPECT_EQ(Path(path.str()).str(), c.text);
    }
}

TEST(PathTest, IndexesFromBothEnds)
{
    Path path("/a/b");
    EXPECT_EQ(path[0], "/");
    EXPECT_EQ(path[1], "a");
    EXPECT_EQ(path[2], "b");
    EXPECT_EQ(path[-1], "b");
    EXPECT_EQ(path[-3], "/");
    // With a single component, 0 and -1 name the same one.
    Path root("/");
    EXPECT_EQ(root[0], "/");
    EXPECT_EQ(root[-1], "/");

    // Three components allow the indices -3 to 2, so 3 and -4 are the first ones outside on either
    // side.
    for (int bad : {3, -4, 100, -100}) {
        SCOPED_TRACE(bad);
        try {
            path[bad];
            // FAIL returns from the test, so the handler below runs only for a thrown exception.
            FAIL() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Path::operator[]");
        }
    }
    // An empty path has no valid index, not even 0 or -1.
    EXPECT_THROW(Path()[0], std::invalid_argument);
    EXPECT_THROW(Path()[-1], std::invalid_argument);
}

TEST(PathTest, IteratesBothWays)
{
    Path path("./a/b");
    // end() is past the last component, so it is decremented before each read.
    Path::Iterator it = path.end();
    EXPECT_EQ(*--it, "b");
    EXPECT_EQ(*--it, "a");
    EXPECT_EQ(*--it, ".");
    EXPECT_EQ(it, path.begin());
    // The postfix form yields the position before the step, hence "." here and "a" on the next
    // line.
    EXPECT_EQ(*it++, ".");
    EXPECT_EQ(*it, "a");
    EXPECT_EQ(Path().begin(), Path().end());

    std::vector<std::string> reversed(path.begin(), path.end());
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, (std::vector<std::string>{"b", "a", "."}));
}

TEST(PathTest, Joins)
{
    struct Case {
        std::string a, b, joined;
    };
    // An absolute right side replaces the left one, as "./x" with "/y" shows. Otherwise its
    // leading "." vanishes and each ".." takes a component off the left: "./x" with "../../y"
    // loses x, then keeps one ".." and gives "../y". At the root the surplus ".." is dropped.
    const std::vector<Case> cases = {
        {"/x", "./y", "/x/y"}, {"./x", "/y", "/y"},        {"./x", "../y", "./y"},
        {"/x", "../..", "/"},  {"./x", "../../y", "../y"}, {"../x", "../../y", "../../y"},
        {"", "a", "./a"},      {"", "..", ".."},           {"", "", ""},
        {"/x", "", "/x"},      {"/x", ".", "/x"},          {"/", "a/b", "/a/b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ((Path(c.a) / Path(c.b)).str(), c.joined);
        Path joined(c.a);
        // The in-place operator must agree with the one that returns a new path, also when it is
        // handed a string.
        joined /= c.b;
        EXPECT_EQ(joined.str(), c.joined);
    }

    // The separators of a joined path index it like a parsed one.
    Path joined = Path("/a") / "b/c";
    EXPECT_EQ(joined.size(), 4u);
    EXPECT_EQ(joined[3], "c");
    EXPECT_EQ(joined[-2], "b");

    // The right operand is the very object being changed, so its text must not be lost while the
    // result is written.
    Path self("./a/b");
    const Path &alias = self;
    self /= alias;
    EXPECT_EQ(self.str(), "./a/b/a/b");
}

TEST(PathTest, TakesSubpaths)
{
    Path path("/a/b/c");
    // The arguments are a start index and a count. A piece that no longer starts at the root
    // becomes relative and gains a "." in front.
    EXPECT_EQ(path.subpath(1, 2).str(), "./a/b");
    EXPECT_EQ(path.subpath(0, 2).str(), "/a");
    // A count beyond the end is cut to what is left, and a start equal to the size gives the empty
    // path.
    EXPECT_EQ(path.subpath(2, 10).str(), "./b/c");
    EXPECT_EQ(path.subpath(4, 1).str(), "");
    EXPECT_EQ(path.subpath(0, 0).str(), "");
    // A piece that starts with ".." gets no "." in front.
    EXPECT_EQ(Path("../../a").subpath(1, 2).str(), "../a");
}

TEST(PathTest, ComparesTextsAsBytes)
{
    EXPECT_EQ(Path("a/b"), Path("./a//b/"));
    EXPECT_NE(Path("/a"), Path("./a"));
    EXPECT_LT(Path("/a"), Path("/a/b"));
    // The second byte decides, b against a, before the lengths matter.
    EXPECT_GT(Path("/b"), Path("/a/b"));
    // The byte 0xe4 has to compare as 228, above "a" at 97. As a signed char it would be negative
    // and sort first.
    EXPECT_LT(Path("/a"), Path("/\xe4"));
}

TEST(PathTest, FormatsAsItsText)
{
    EXPECT_EQ(format("<%s>", Path("x//y")), "<./x/y>");
}

TEST(PathUtilsTest, TakesBasenameAndDirname)
{
    struct Case {
        std::string path, basename, dirname;
    };
    // A single component has no parent in the text, so ".." gives "." and "/" gives itself.
    const std::vector<Case> cases = {
        {"", "", ""},        {"/", "/", "/"},         {".", ".", "."},
        {"..", "..", "."},   {"/a", "a", "/"},        {"a/b", "b", "./a"},
        {"../a", "a", ".."}, {"/a/b/c", "c", "/a/b"}, {"../..", "..", ".."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(basename(c.path), c.basename);
        EXPECT_EQ(dirname(c.path).str(), c.dirname);
    }
}

// As dir / name writes a plain name; a backslash stays in the name, where a path reads it as a
// separator that may even climb out of the directory.
TEST(PathUtilsTest, JoinsEntryNamesWhole)
{
    struct Case {
        std::string dir, name, path;
    };
    const std::vector<Case> cases = {
        {"data", "a.tech", "./data/a.tech"},
        {"/", "a", "/a"},
        {"", "a", "./a"},
        {"data", "a\\b.tech", "./data/a\\b.tech"},
        {"/d", "..\\x", "/d/..\\x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry_path(c.dir, c.name), c.path);
        // With a backslash the two differ by design: a Path would turn "a\\b.tech" into two
        // components.
        if (c.name.find('\\') == std::string::npos) {
            EXPECT_EQ(entry_path(c.dir, c.name), (Path(c.dir) / c.name).str());
        }
    }
}

TEST(PathUtilsTest, SplitsNamesAtTheLastDot)
{
    struct Case {
        std::string name, base, ext;
    };
    // Only the last dot counts, wherever it is. A slash after it does not stop the split, so
    // callers should pass a bare name, and base plus ext always gives the name back.
    const std::vector<Case> cases = {
        {"a.tar.gz", "a.tar", ".gz"},
        {".profile", "", ".profile"},
        {"name", "name", ""},
        {"a.", "a", "."},
        {"dir.d/file", "dir", ".d/file"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basepart(c.name), c.base);
        EXPECT_EQ(extpart(c.name), c.ext);
    }
}

TEST(PathUtilsTest, RelatesPaths)
{
    struct Case {
        std::string path, base, relative, ancestor;
        int depth;
    };
    // For "/a/b/c" from "/a/d" the shared part is "/a". The d left in the base becomes one "..",
    // and b/c follows, giving "../b/c". The depth is -1 because the base is not used up. Equal
    // paths give the empty path and depth 0.
    const std::vector<Case> cases = {
        {"/a/b/c", "/a/d", "../b/c", "/a", -1},
        {"./a/b", "./a", "./b", "./a", 1},
        {"/a", "/a/b", "..", "/a", -1},
        {"/a/b", "/a/b", "", "/a/b", 0},
        {"/a/b/c", "/a", "./b/c", "/a", 2},
        {"/b", "/a", "../b", "/", -1},
        {"/a", "/", "./a", "/", 1},
        {"../x", "../y", "../x", "..", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " from " + c.base);
        EXPECT_EQ(relative(c.path, c.base).str(), c.relative);
        EXPECT_EQ(common_ancestor(c.path, c.base).str(), c.ancestor);
        EXPECT_EQ(descendant_depth(c.path, c.base), c.depth);
    }
    // The first components "/" and "." already differ, so nothing is shared. Unlike the two
    // functions below, this one accepts mixed kinds.
    EXPECT_EQ(common_ancestor("/x", "./x").str(), "");
}

TEST(PathUtilsTest, RejectsMixedAbsoluteAndRelative)
{
    try {
        relative("/a", "./a");
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        // The message names the function that refused, which tells the two callers of the shared
        // check apart.
        EXPECT_STREQ(e.what(), "FS::relative");
    }
    try {
        descendant_depth("./a", "/");
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "FS::descendant_depth");
    }
}

} // namespace
} // namespace Qor::FS
