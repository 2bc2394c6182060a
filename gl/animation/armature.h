#ifndef QOR_GL_ANIMATION_ARMATURE_H_
#define QOR_GL_ANIMATION_ARMATURE_H_

#include "core/noncopyable.h"
#include "datafile/objectloader.h"
#include "linal/vector.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Qor::GL {

// The skeleton that poses refer to: named links, each with an index into a pose, an optional
// parent defined before it and a base point it turns about. Names and indices need not be
// unique; lookups find the first link in definition order.
class Armature : private NonCopyable {
public:
    // Pose entries run from 0 to the largest index, so a larger index is refused.
    static constexpr unsigned link_index_limit = 65535;

    class Link {
    public:
        // The parent named in the block must already be in the armature.
        class Loader : public DataFile::ObjectLoader<Link> {
        public:
            Loader(Link &link, const Armature &armature);

        private:
            void base(float x, float y, float z);
            void index(unsigned i);
            void parent(const std::string &name);

            const Armature *armature_;
        };

        // std::out_of_range "link index above 65535" beyond link_index_limit.
        Link(const std::string &name, unsigned index);

        void set_parent(const Link *parent) { parent_ = parent; }
        // std::invalid_argument "Armature::Link::set_base" for a point that is not finite.
        void set_base(const LinAl::Vector3 &base);

        const std::string &get_name() const { return name_; }
        unsigned get_index() const { return index_; }
        const Link *get_parent() const { return parent_; }
        const LinAl::Vector3 &get_base() const { return base_; }

    private:
        static unsigned checked_index(unsigned index);

        std::string name_;
        std::uint32_t index_;
        const Link *parent_ = nullptr;
        LinAl::Vector3 base_;
    };

    // Each "link" gets by default the index of its position in the file.
    class Loader : public DataFile::ObjectLoader<Armature> {
    public:
        explicit Loader(Armature &armature);

    private:
        void link(const std::string &name);
    };

    Armature() = default;

    // key_error with the index or name when no link has it. The references stay valid for the
    // armature's lifetime.
    const Link &get_link(unsigned index) const;
    const Link &get_link(const std::string &name) const;

    // 0 without links.
    unsigned get_max_link_index() const;

private:
    // Links never move, so parents can be referred to while more are appended.
    std::deque<Link> links_;
};

} // namespace Qor::GL

#endif
