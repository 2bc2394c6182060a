/*
 * Tests the rules for collection files on real directory entries and on short texts parsed from
 * memory. items_of parses a text under a given source name, and its items go to check_item_names
 * together with a map of file names. The refusals are compared as whole messages, so the place,
 * the quoting and the wording are all fixed here.
 */
#include "datafile/collectionfiles.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "datafile/testitems.h"
#include "io/memory.h"
#include "io/testdir.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using Test::error_of;

std::vector<DefinedItem> items_of(const std::string &text, const std::string &source)
{
    IO::Memory io(text.data(), text.data() + text.size());
    Parser parser(io, source);
    return read_defined_items(parser);
}

TEST(CollectionFiles, RegularFilesInNameOrder)
{
    IO::TestDir dir;
    // A backslash is part of a name.
    for (const char *name : {"c.qdc", "a.qdc", "b.qdc.bak", "b.qdc", "back\\slash.qdc"})
        dir.create(name, "");
    // A link to a regular file is listed under its own name, here last in byte order.
    std::filesystem::create_symlink("c.qdc", dir.path("link.qdc"));
    EXPECT_EQ(list_collection_files(dir.path("")),
              (std::vector<std::string>{"a.qdc", "b.qdc", "back\\slash.qdc", "c.qdc", "link.qdc"}));

    // Read, they would fail, block for ever or be left out without a word.
    std::filesystem::create_directory(dir.path("dir.qdc"));
    ASSERT_EQ(::mkfifo(dir.path("pipe.qdc").c_str(), 0600), 0);
    std::filesystem::create_symlink("nowhere.qdc", dir.path("dangling.qdc"));
    // The names stand in byte order: the listing reports the first bad entry, and removing it lets
    // the next one show. In another order the expected path would not match.
    for (const std::string name : {"dangling.qdc", "dir.qdc", "pipe.qdc"}) {
        EXPECT_EQ(error_of<data_error>([&] { list_collection_files(dir.path("")); }),
                  dir.path(name) + ": not a regular file");
        std::filesystem::remove(dir.path(name));
    }
}

TEST(CollectionFiles, DefinedItemsAreToldWithoutLoading)
{
    const std::vector<DefinedItem> items =
        items_of("camera \"a\" { orthographic \"wide\"; };\n\nmesh \"b\";", "x.qdc");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].keyword, "camera");
    EXPECT_EQ(items[0].name, "a");
    EXPECT_EQ(items[1].source, "x.qdc");
    EXPECT_EQ(items[1].line, 3u);
    EXPECT_EQ(error_of<data_error>([] { items_of("camera \"a\";\ncamera 3 { };", "x.qdc"); }),
              "x.qdc:2: Qor::DataFile::invalid_signature (camera i)");
}

TEST(CollectionFiles, ItemNamesTakeNoOtherNames)
{
    const std::map<std::string, std::string> files = {{"f.png", "dir/sub/f.png"},
                                                      {"x.qdc", "dir/x.qdc"}};
    const std::vector<DefinedItem> items = items_of("camera \"a\";\ncamera \"b\";", "dir/x.qdc");
    EXPECT_NO_THROW(check_item_names(items, files));

    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"mesh \"f.png\";", "dir/y.qdc:1: item \"f.png\" takes the name of the file dir/sub/f.png"},
        {"\nmesh \"x.qdc\";", "dir/y.qdc:2: item \"x.qdc\" takes the name of the file dir/x.qdc"},
        {"mesh \"c\";\nmesh \"b\";",
         "dir/y.qdc:2: item \"b\" is defined twice, first at dir/x.qdc:2"},
        {"mesh \"c\";\nmesh \"c\";",
         "dir/y.qdc:2: item \"c\" is defined twice, first at dir/y.qdc:1"},
        {"mesh \"\\\"\\xff\";", "dir/y.qdc:1: item \"\\\"\\377\" takes the name of the file q"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that the items of one case cannot clash with those of
        // another.
        std::vector<DefinedItem> all = items;
        for (const DefinedItem &item : items_of(c.text, "dir/y.qdc"))
            all.push_back(item);
        std::map<std::string, std::string> with_odd = files;
        // A quote and the byte 0xff: the lookup must find the raw name, while the message shows it
        // escaped, with 0xff as octal \377.
        with_odd["\"\xff"] = "q";
        EXPECT_EQ(error_of<data_error>([&] { check_item_names(all, with_odd); }), c.error)
            << c.text;
    }
}

} // namespace
} // namespace Qor::DataFile
