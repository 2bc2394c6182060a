#ifndef QOR_STRINGS_REGEXSLOTS_H_
#define QOR_STRINGS_REGEXSLOTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {

// The offsets of every group of many threads, each thread's groups a tree of fixed depth
// shared with the threads it was copied from and copied along one path on a change, so that a
// change costs the depth of the tree, not the number of groups. Trees are counted references.
class RegexSlots {
public:
    using Tree = std::uint32_t;

    // One group: begin is npos until the group begins, end is npos until it has matched.
    struct Slot {
        std::size_t begin = std::string::npos;
        std::size_t end = std::string::npos;
        bool matched() const { return end != std::string::npos; }
    };

    explicit RegexSlots(std::uint32_t groups);

    // A new reference to the tree of all groups unset.
    Tree empty() { return share(empty_); }
    Tree share(Tree tree);
    void release(Tree tree) { release(tree, 0); }

    const Slot &slot(Tree tree, std::uint32_t g) const;
    // Group g of the tree, which becomes the caller's own: tree may change. The reference is
    // good until the next change.
    Slot &writable(Tree &tree, std::uint32_t g);

    // The bytes of memory held.
    std::size_t memory() const { return inner_.memory() + leaves_.memory(); }

private:
    static constexpr unsigned fan_bits = 4;
    static constexpr unsigned fan = 1u << fan_bits;

    // Nodes of one level of the trees, with reference counts.
    template <typename T>
    struct Pool {
        std::size_t width;
        std::vector<T> values;
        std::vector<std::uint32_t> refs;
        std::vector<std::uint32_t> free;

        T *operator[](std::uint32_t node) { return values.data() + node * width; }
        const T *operator[](std::uint32_t node) const { return values.data() + node * width; }
        std::uint32_t allocate();
        std::size_t memory() const
        {
            return values.capacity() * sizeof(T) +
                   (refs.capacity() + free.capacity()) * sizeof(std::uint32_t);
        }
        // Drops one reference; true when that was the last.
        bool release(std::uint32_t node);
    };

    unsigned child_index(std::uint32_t g, unsigned level) const
    {
        return g >> (fan_bits * (depth_ - level)) & (fan - 1);
    }
    std::uint32_t &refs(Tree node, unsigned level)
    {
        return level == depth_ ? leaves_.refs[node] : inner_.refs[node];
    }
    void release(Tree node, unsigned level);

    // The node itself when nothing else holds it, else a copy that takes its place.
    Tree own(Tree node, unsigned level);

    unsigned depth_ = 0;
    std::uint32_t leaf_width_;
    Pool<Tree> inner_;
    Pool<Slot> leaves_;
    Tree empty_;
};

} // namespace Qor

#endif
