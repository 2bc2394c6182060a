#include "strings/regexgroupsets.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Qor::RegexGroupSets;
using Qor::Testing::AllocationHooks;
using Set = RegexGroupSets::Set;

// Beyond 64, a set is a tree of nodes.
constexpr std::uint32_t groups = 130;

// Sets of many groups, trees of nodes, each holding every third group from its first.
std::vector<Set> every_third_from(RegexGroupSets &sets, std::uint32_t firsts)
{
    std::vector<Set> made;
    for (std::uint32_t first = 0; first < firsts; ++first) {
        Set s = RegexGroupSets::empty;
        for (std::uint32_t g = first; g < groups; g += 3)
            s = sets.insert(s, g);
        made.push_back(s);
    }
    return made;
}

void expect_every_third(const RegexGroupSets &sets, const std::vector<Set> &made)
{
    for (std::uint32_t first = 0; first < made.size(); ++first)
        for (std::uint32_t g = 0; g < groups; ++g)
            ASSERT_EQ(sets.contains(made[first], g), g >= first && (g - first) % 3 == 0)
                << "set " << first << ", group " << g;
}

// Sets made unique by content, as a cache keeps them for every later search, stay whole where
// memory runs out as one is made: the same sets made again afterwards hold their groups, and
// equal sets are equal handles.
TEST(RegexGroupSets, UniqueSetsStayWholeWhereMemoryRunsOut)
{
    const std::size_t failures = AllocationHooks::fail_each_in_turn(
        [] { return RegexGroupSets(groups, true); },
        [](RegexGroupSets &sets) { every_third_from(sets, 4); },
        [](RegexGroupSets &sets, std::size_t allocations) {
            const std::vector<Set> made = every_third_from(sets, 4);
            expect_every_third(sets, made);
            EXPECT_EQ(every_third_from(sets, 4), made) << "after " << allocations;
        });
    EXPECT_GT(failures, 0u);
}

} // namespace
