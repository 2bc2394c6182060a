/*
 * Keeps the offsets in two pools, inner nodes of child indices and leaves of slots, which trees
 * share by counted references. Sharing a tree counts one more reference at its root only;
 * releasing goes deeper just where the last reference to a node falls. Writing first makes each
 * node from the root down the caller's own.
 */
#include "strings/regexslots.h"

#include <algorithm>

namespace Qor {

template <typename T>
std::uint32_t RegexSlots::Pool<T>::allocate()
{
    std::uint32_t node;
    // A reused node keeps its old values, so whoever allocates writes all of them.
    if (!free.empty()) {
        node = free.back();
        free.pop_back();
    } else {
        node = static_cast<std::uint32_t>(refs.size());
        refs.push_back(0);
        values.resize(values.size() + width);
    }
    refs[node] = 1;
    return node;
}

template <typename T>
bool RegexSlots::Pool<T>::release(std::uint32_t node)
{
    if (--refs[node] != 0)
        return false;
    free.push_back(node);
    return true;
}

RegexSlots::RegexSlots(std::uint32_t groups)
{
    // One leaf of all groups when they fit in one node.
    while ((std::uint64_t(fan) << (fan_bits * depth_)) < groups)
        ++depth_;
    leaf_width_ = depth_ == 0 ? std::max<std::uint32_t>(groups, 1) : fan;
    inner_.width = fan;
    leaves_.width = leaf_width_;

    Tree node = leaves_.allocate();
    std::fill_n(leaves_[node], leaf_width_, Slot());
    // Each parent has the same node as all its children: allocate() counted one reference, and the
    // other fan - 1 are added here.
    for (unsigned level = depth_; level-- > 0;) {
        const Tree parent = inner_.allocate();
        std::fill_n(inner_[parent], fan, node);
        refs(node, level + 1) += fan - 1;
        node = parent;
    }
    empty_ = node;
}

RegexSlots::Tree RegexSlots::share(Tree tree)
{
    ++refs(tree, 0);
    return tree;
}

void RegexSlots::release(Tree node, unsigned level)
{
    if (level == depth_) {
        leaves_.release(node);
    } else if (inner_.release(node)) {
        for (unsigned i = 0; i < fan; ++i)
            release(inner_[node][i], level + 1);
    }
}

RegexSlots::Tree RegexSlots::own(Tree node, unsigned level)
{
    if (refs(node, level) == 1)
        return node;
    --refs(node, level);
    if (level == depth_) {
        const Tree copy = leaves_.allocate();
        std::copy_n(leaves_[node], leaf_width_, leaves_[copy]);
        return copy;
    }
    const Tree copy = inner_.allocate();
    std::copy_n(inner_[node], fan, inner_[copy]);
    // The copy refers to the same children, so each has one holder more, and writable() will copy
    // the one it goes on to.
    for (unsigned i = 0; i < fan; ++i)
        ++refs(inner_[copy][i], level + 1);
    return copy;
}

const RegexSlots::Slot &RegexSlots::slot(Tree tree, std::uint32_t g) const
{
    // With depth 1, group 35 is slot 3 (35 & 15) of child 2 (35 >> 4).
    for (unsigned level = 0; level < depth_; ++level)
        tree = inner_[tree][child_index(g, level)];
    return leaves_[tree][depth_ == 0 ? g : g & (fan - 1)];
}

RegexSlots::Slot &RegexSlots::writable(Tree &tree, std::uint32_t g)
{
    Tree node = tree = own(tree, 0);
    for (unsigned level = 0; level < depth_; ++level) {
        const unsigned child = child_index(g, level);
        const Tree owned = own(inner_[node][child], level + 1);
        // own() may have moved the pool's values, so the child's place is looked up anew.
        inner_[node][child] = owned;
        node = owned;
    }
    return leaves_[node][depth_ == 0 ? g : g & (fan - 1)];
}

} // namespace Qor
