/*
 * Keeps the keyword and suffixes of an item type and matches names against them.
 */
#include "datafile/collectionitemtypebase.h"

#include <algorithm>

namespace Qor::DataFile {

CollectionItemTypeBase::~CollectionItemTypeBase() = default;

void CollectionItemTypeBase::set_keyword(const std::string &k)
{
    // Made before anything changes, so that a failure changes nothing.
    std::string keyword = k;
    // With no suffix yet, the keyword "mesh" gives ".mesh".
    if (suffixes.empty())
        suffixes.push_back("." + k);
    item_keyword.swap(keyword);
}

void CollectionItemTypeBase::add_suffix(const std::string &s)
{
    if (std::find(suffixes.begin(), suffixes.end(), s) == suffixes.end())
        suffixes.push_back(s);
}

bool CollectionItemTypeBase::match_name(const std::string &name) const
{
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string &s) {
        // "a.mesh" matches ".mesh", but the bare name ".mesh" does not, as nothing stands before
        // the suffix.
        return s.size() < name.size() && name.ends_with(s);
    });
}

} // namespace Qor::DataFile
