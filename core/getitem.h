#ifndef QOR_CORE_GETITEM_H_
#define QOR_CORE_GETITEM_H_

#include "core/key_error.h"

#include <string>

namespace Qor {

// The value stored under key; key_error with the key when the map has none, saying where it was
// looked for ("<key> not in <place>") when a place is given.
template <typename Map, typename Key>
auto &get_item(Map &map, const Key &key, const std::string &place = {})
{
    auto it = map.find(key);
    if (it == map.end())
        throw place.empty() ? key_error(key) : key_error(key, place);
    return it->second;
}

} // namespace Qor

#endif
