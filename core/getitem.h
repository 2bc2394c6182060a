#ifndef QOR_CORE_GETITEM_H_
#define QOR_CORE_GETITEM_H_

#include "core/key_error.h"

namespace Qor {

// The value stored under key; key_error with the key when the map has none.
template <typename Map, typename Key>
auto &get_item(Map &map, const Key &key)
{
    auto it = map.find(key);
    if (it == map.end())
        throw key_error(key);
    return it->second;
}

} // namespace Qor

#endif
