/*
 * Stores sets of group numbers as 64-bit values that are cheap to copy. With up to 64 groups a set
 * is the mask itself; beyond that it is the index in nodes_ of the root of a tree whose last level
 * holds words of 64 members and whose upper levels hold indices of child nodes. Stored nodes are
 * not altered: insert, erase and unite copy the nodes on the paths they change and pass the copies
 * through intern, so sets made earlier stay valid until clear. Node 0 is all zeros and stands for
 * an empty subtree at every level, which lets the searches skip it.
 */
#include "strings/regexgroupsets.h"

#include <bit>

#include <algorithm>

namespace Qor {

namespace {

// The lowest member of mask from from on and below limit, both within the mask; limit if none.
std::uint32_t lowest(std::uint64_t mask, std::uint64_t base, std::uint32_t from,
                     std::uint32_t limit)
{
    // Past this word there is nothing to find, and the shift below would be by 64 or more, which
    // is undefined.
    if (from >= base + 64)
        return limit;
    // Clears the members below from. With mask 0b1010, base 64 and from 66, bits 0 and 1 go, bit 3
    // stays, and the result is 67 if limit is above that.
    if (from > base)
        mask &= ~std::uint64_t(0) << (from - base);
    if (mask == 0)
        return limit;
    const std::uint64_t g = base + std::uint64_t(std::countr_zero(mask));
    return g < limit ? std::uint32_t(g) : limit;
}

} // namespace

std::size_t RegexGroupSets::NodeHash::operator()(const Node &node) const
{
    // The multiplication carries differences only towards higher bits; adding the shifted h brings
    // high bits down, so that they count in the low bits too.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t v : node)
        h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return std::size_t(h);
}

RegexGroupSets::RegexGroupSets(std::uint32_t groups, bool unique)
    : unique_(unique)
{
    // Each level multiplies the groups covered by the fan, starting from one word: 64 groups leave
    // depth_ at 0, 65 make it 1. The count has 64 bits so that it can pass any 32-bit number of
    // groups.
    std::uint64_t covered = 64;
    while (covered < groups) {
        covered <<= fan_bits;
        ++depth_;
    }
    clear();
}

void RegexGroupSets::clear()
{
    // Tree sets made before this are indices into the dropped nodes and must not be used
    // afterwards; masks at depth 0 are unaffected. The zero node has to go back in first, to get
    // index 0.
    nodes_.clear();
    ids_.clear();
    if (depth_ > 0) {
        nodes_.push_back(Node{});
        if (unique_)
            ids_.emplace(Node{}, 0);
    }
}

std::size_t RegexGroupSets::memory() const
{
    // An estimate: nodes count with their reserved room, which clear keeps, and ids by entry with
    // a fixed allowance for each.
    return nodes_.capacity() * sizeof(Node) + ids_.size() * (sizeof(Node) + 32);
}

RegexGroupSets::Set RegexGroupSets::intern(const Node &node)
{
    // Without unique, equal nodes may be stored repeatedly, so different indices do not prove
    // different sets. Only the zero node is still shared, as the searches and unite recognise an
    // empty subtree by its index.
    if (!unique_) {
        if (node == Node{})
            return empty;
        nodes_.push_back(node);
        return nodes_.size() - 1;
    }
    if (const auto it = ids_.find(node); it != ids_.end())
        return it->second;
    // The node before its id, so that running out of memory between leaves no id without it.
    nodes_.push_back(node);
    // Taking the node back on failure keeps one id for each node; otherwise a retry would store
    // the same node again.
    try {
        ids_.emplace(node, std::uint32_t(nodes_.size() - 1));
    } catch (...) {
        nodes_.pop_back();
        throw;
    }
    return nodes_.size() - 1;
}

bool RegexGroupSets::contains(Set s, std::uint32_t g) const
{
    // At depth 0, g must be below 64 for the shift to be defined. In a tree, an empty subtree
    // leads to node 0 at each further level and so ends in a zero word.
    if (depth_ == 0)
        return s >> g & 1;
    for (unsigned level = 0; level + 1 < depth_; ++level)
        s = nodes_[s][child_index(g, level)];
    return nodes_[s][child_index(g, depth_ - 1)] >> (g & 63) & 1;
}

RegexGroupSets::Set RegexGroupSets::change(Set node, unsigned level, std::uint32_t g, bool member)
{
    // Copied by value, because the recursive call may append to nodes_ and move its elements;
    // child refers into this copy and stays valid.
    Node copy = nodes_[node];
    std::uint64_t &child = copy[child_index(g, level)];
    if (level + 1 == depth_) {
        const std::uint64_t bit = std::uint64_t(1) << (g & 63);
        child = member ? child | bit : child & ~bit;
    } else {
        child = change(child, level + 1, g, member);
    }
    return intern(copy);
}

RegexGroupSets::Set RegexGroupSets::insert(Set s, std::uint32_t g)
{
    if (depth_ == 0)
        return s | std::uint64_t(1) << g;
    // Testing first returns the same index when nothing changes, and spares a pool that is not
    // unique a needless copy of the path.
    return contains(s, g) ? s : change(s, 0, g, true);
}

RegexGroupSets::Set RegexGroupSets::erase(Set s, std::uint32_t g)
{
    if (depth_ == 0)
        return s & ~(std::uint64_t(1) << g);
    return contains(s, g) ? change(s, 0, g, false) : s;
}

RegexGroupSets::Set RegexGroupSets::unite(Set a, const RegexGroupSets &other, Set b)
{
    if (depth_ == 0)
        return a | b;
    return unite(a, other, b, 0);
}

RegexGroupSets::Set RegexGroupSets::unite(Set a, const RegexGroupSets &other, Set b, unsigned level)
{
    // b is an index into other's nodes, so equal indices mean equal sets only if both are the same
    // pool. Both pools must have the same depth, as depth_ here steers the walk through both.
    if (b == empty || (&other == this && a == b))
        return a;
    Node copy = nodes_[a];
    // A copy: interning may move the nodes.
    const Node from = other.nodes_[b];
    bool changed = false;
    for (unsigned i = 0; i < fan; ++i) {
        const std::uint64_t before = copy[i];
        copy[i] =
            level + 1 == depth_ ? copy[i] | from[i] : unite(copy[i], other, from[i], level + 1);
        // Comparing child indices is enough even without unique: the recursion returns its first
        // argument itself where nothing was added.
        changed |= copy[i] != before;
    }
    return changed ? intern(copy) : a;
}

std::uint32_t RegexGroupSets::first_difference(Set a, Set b, std::uint32_t from,
                                               std::uint32_t limit) const
{
    // Returning limit means that no difference was found in the range from from up to, but not
    // including, limit.
    if (from >= limit || a == b)
        return limit;
    if (depth_ == 0)
        return lowest(a ^ b, 0, from, limit);
    return first_difference(a, b, 0, 0, from, limit);
}

std::uint32_t RegexGroupSets::first_difference(Set a, Set b, unsigned level, std::uint64_t base,
                                               std::uint32_t from, std::uint32_t limit) const
{
    const std::uint64_t span = child_span(level);
    // Starts at the child that contains from. With base 0, span 64 and from 130 that is child 2,
    // at base 128, where lowest then clears the two bits before 130. Children further on begin
    // past from and are searched from their first slot.
    const unsigned first = from > base ? unsigned((from - base) / span) : 0;
    for (unsigned i = first; i < fan; ++i) {
        const std::uint64_t child_base = base + i * span;
        if (child_base >= limit)
            break;
        const std::uint64_t x = nodes_[a][i], y = nodes_[b][i];
        if (x == y)
            continue;
        const std::uint32_t g = level + 1 == depth_
                                    ? lowest(x ^ y, child_base, from, limit)
                                    : first_difference(x, y, level + 1, child_base, from, limit);
        // Different indices may hold equal subtrees in a pool that is not unique, or differ only
        // before from, so the search goes on to the next child.
        if (g < limit)
            return g;
    }
    return limit;
}

std::uint32_t RegexGroupSets::first_common(Set a, const RegexGroupSets &other, Set b,
                                           std::uint32_t from, std::uint32_t limit) const
{
    // Unlike in first_difference, equal indices prove nothing here, since a and b may come from
    // different pools.
    if (from >= limit || a == empty || b == empty)
        return limit;
    if (depth_ == 0)
        return lowest(a & b, 0, from, limit);
    return first_common(a, other, b, 0, 0, from, limit);
}

std::uint32_t RegexGroupSets::first_common(Set a, const RegexGroupSets &other, Set b,
                                           unsigned level, std::uint64_t base, std::uint32_t from,
                                           std::uint32_t limit) const
{
    const std::uint64_t span = child_span(level);
    const unsigned first = from > base ? unsigned((from - base) / span) : 0;
    for (unsigned i = first; i < fan; ++i) {
        const std::uint64_t child_base = base + i * span;
        if (child_base >= limit)
            break;
        const std::uint64_t x = nodes_[a][i], y = other.nodes_[b][i];
        // Beyond saving a walk, this works at both kinds of level: zero is an empty word in the
        // last one and the empty node above it.
        if (x == 0 || y == 0)
            continue;
        const std::uint32_t g = level + 1 == depth_
                                    ? lowest(x & y, child_base, from, limit)
                                    : first_common(x, other, y, level + 1, child_base, from, limit);
        if (g < limit)
            return g;
    }
    return limit;
}

std::uint32_t RegexGroupSets::first_common(Set a, std::span<const std::uint64_t> mask,
                                           std::uint32_t from, std::uint32_t limit) const
{
    if (from >= limit || a == empty)
        return limit;
    // The mask is a plain array of words, word i holding groups 64 * i to 64 * i + 63; it may be
    // shorter than the sets.
    if (depth_ == 0)
        return mask.empty() ? limit : lowest(a & mask[0], 0, from, limit);
    return first_common(a, mask, 0, 0, from, limit);
}

std::uint32_t RegexGroupSets::first_common(Set a, std::span<const std::uint64_t> mask,
                                           unsigned level, std::uint64_t base, std::uint32_t from,
                                           std::uint32_t limit) const
{
    const std::uint64_t span = child_span(level);
    const unsigned first = from > base ? unsigned((from - base) / span) : 0;
    for (unsigned i = first; i < fan; ++i) {
        const std::uint64_t child_base = base + i * span;
        // Groups past the end of mask count as absent: with two words, the search stops at the
        // child with base 128. The test also keeps the index into mask below in range.
        if (child_base >= limit || child_base / 64 >= mask.size())
            break;
        const std::uint64_t x = nodes_[a][i];
        if (x == 0)
            continue;
        const std::uint32_t g = level + 1 == depth_
                                    ? lowest(x & mask[child_base / 64], child_base, from, limit)
                                    : first_common(x, mask, level + 1, child_base, from, limit);
        if (g < limit)
            return g;
    }
    return limit;
}

} // namespace Qor
