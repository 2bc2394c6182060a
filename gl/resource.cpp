/*
 * Keeps a resource and its manager linked from both sides, with removal done by the manager, which
 * clears the link.
 */
#include "gl/resource.h"

#include "gl/resourcemanager.h"

namespace Qor::GL {

Resource::~Resource()
{
    set_manager(nullptr);
}

bool Resource::is_loaded() const
{
    if (!manager_)
        return true;
    return static_cast<const ResourceManager::ResourceEntry *>(entry_)->state ==
           ResourceManager::ResourceEntry::LOADED;
}

void Resource::set_manager(ResourceManager *manager)
{
    if (manager_)
        manager_->remove_resource(*this); // clears manager_ and entry_
    if (manager) {
        // Throws for a resource already entered there; manager_ then stays null.
        manager->add_resource(*this);
        entry_ = &manager->get_managed_resource(*this);
        manager_ = manager;
    }
}

} // namespace Qor::GL
