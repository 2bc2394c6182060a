#ifndef QOR_STRINGS_REGEXGROUPSETS_H_
#define QOR_STRINGS_REGEXGROUPSETS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace Qor {

// Sets of group numbers that never change once made. Up to 64 groups a set is a bit mask;
// beyond, it is a tree of nodes of 16 children over masks of 64 groups, shared between sets
// and copied along one path on a change, so that two sets are compared by walking only the
// subtrees in which they differ. Where made unique by content, equal sets are equal handles.
class RegexGroupSets {
public:
    using Set = std::uint64_t;
    static constexpr Set empty = 0;

    // unique: equal sets are equal handles, which costs a lookup per node made.
    RegexGroupSets(std::uint32_t groups, bool unique);

    bool contains(Set s, std::uint32_t g) const;
    Set insert(Set s, std::uint32_t g);
    Set erase(Set s, std::uint32_t g);
    // a with the members of b, a set of other (which may be this).
    Set unite(Set a, const RegexGroupSets &other, Set b);
    // The least group from from on and below limit that is in one of a and b only, or limit.
    std::uint32_t first_difference(Set a, Set b, std::uint32_t from, std::uint32_t limit) const;

    // The least group from from on and below limit that is in both a and b, a set of other;
    // limit if none.
    std::uint32_t first_common(Set a, const RegexGroupSets &other, Set b, std::uint32_t from,
                               std::uint32_t limit) const;

    // The least group from from on and below limit that is in a and in mask, a bit set of
    // 64-bit words; limit if none.
    std::uint32_t first_common(Set a, std::span<const std::uint64_t> mask, std::uint32_t from,
                               std::uint32_t limit) const;

    // Forgets every set but the empty one.
    void clear();
    std::size_t memory() const;

private:
    static constexpr unsigned fan_bits = 4;
    static constexpr unsigned fan = 1u << fan_bits;
    using Node = std::array<std::uint64_t, fan>;

    struct NodeHash {
        std::size_t operator()(const Node &node) const;
    };

    unsigned child_index(std::uint32_t g, unsigned level) const
    {
        return g >> (6 + fan_bits * (depth_ - 1 - level)) & (fan - 1);
    }
    // Groups under one child of a node at level.
    std::uint64_t child_span(unsigned level) const
    {
        return std::uint64_t(64) << (fan_bits * (depth_ - 1 - level));
    }

    Set intern(const Node &node);
    Set change(Set node, unsigned level, std::uint32_t g, bool member);
    Set unite(Set a, const RegexGroupSets &other, Set b, unsigned level);
    std::uint32_t first_difference(Set a, Set b, unsigned level, std::uint64_t base,
                                   std::uint32_t from, std::uint32_t limit) const;
    std::uint32_t first_common(Set a, const RegexGroupSets &other, Set b, unsigned level,
                               std::uint64_t base, std::uint32_t from, std::uint32_t limit) const;
    std::uint32_t first_common(Set a, std::span<const std::uint64_t> mask, unsigned level,
                               std::uint64_t base, std::uint32_t from, std::uint32_t limit) const;

    // Levels of nodes above the masks; 0 when a set is a single mask.
    unsigned depth_ = 0;
    bool unique_;
    // Node 0 is the empty node.
    std::vector<Node> nodes_;
    std::unordered_map<Node, std::uint32_t, NodeHash> ids_;
};

} // namespace Qor

#endif
