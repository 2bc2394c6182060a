/*
 * Builds an armature from a data file and answers lookups in it. The armature's loader makes one
 * link per block, lets the link's own loader fill it in, and appends it only when that succeeds.
 * Parents are resolved by name while the block is read, against the links appended so far.
 */
#include "gl/animation/armature.h"

#include "core/key_error.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::GL {

Armature::Link::Link(const std::string &name, unsigned index)
    : name_(name)
    , index_(checked_index(index))
{
}

unsigned Armature::Link::checked_index(unsigned index)
{
    if (index > link_index_limit)
        throw std::out_of_range("link index above 65535");
    return index;
}

void Armature::Link::set_base(const LinAl::Vector3 &base)
{
    // Checked before the assignment, so a refused point leaves the old base in place.
    if (!LinAl::is_finite(base))
        throw std::invalid_argument("Armature::Link::set_base");
    base_ = base;
}

Armature::Link::Loader::Loader(Link &link, const Armature &armature)
    : DataFile::ObjectLoader<Link>(link)
    , armature_(&armature)
{
    add("base", &Loader::base);
    add("index", &Loader::index);
    add("parent", &Loader::parent);
}

void Armature::Link::Loader::base(float x, float y, float z)
{
    obj->set_base(LinAl::Vector3(x, y, z));
}

void Armature::Link::Loader::index(unsigned i)
{
    obj->index_ = checked_index(i);
}

void Armature::Link::Loader::parent(const std::string &name)
{
    obj->set_parent(&armature_->get_link(name));
}

Armature::Loader::Loader(Armature &armature)
    : DataFile::ObjectLoader<Armature>(armature)
{
    add("link", &Loader::link);
}

void Armature::Loader::link(const std::string &name)
{
    // The default index is checked before the block is read, so with 65536 links present another
    // is refused even if its block names a smaller index.
    Link link(name, static_cast<unsigned>(obj->links_.size()));
    Link::Loader loader(link, *obj);
    load_sub(loader);
    obj->links_.push_back(link);
}

const Armature::Link &Armature::get_link(unsigned index) const
{
    for (const Link &link : links_)
        if (link.get_index() == index)
            return link;
    throw key_error(index);
}

const Armature::Link &Armature::get_link(const std::string &name) const
{
    for (const Link &link : links_)
        if (link.get_name() == name)
            return link;
    throw key_error(name);
}

unsigned Armature::get_max_link_index() const
{
    unsigned result = 0;
    for (const Link &link : links_)
        result = std::max(result, link.get_index());
    return result;
}

} // namespace Qor::GL
