#ifndef QOR_STRINGS_REGEXBLOCK_H_
#define QOR_STRINGS_REGEXBLOCK_H_

#include "strings/regexarena.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace Qor {

// An object of type Head followed, in one block of an arena, by count elements of Element: the
// states and transitions of the DFAs, whose searches go from one to the next byte by byte and
// find what they read of each in one place. The elements need no destruction; the owner of the
// arena destroys each Head before it.
template <typename Head, typename Element>
class RegexBlock {
public:
    // A default Head, and count default elements.
    static Head *make(RegexArena &arena, std::size_t count)
    {
        static_assert(sizeof(Head) % alignof(Element) == 0 &&
                      std::is_nothrow_default_constructible_v<Element> &&
                      std::is_trivially_destructible_v<Element>);
        void *block = arena.allocate(sizeof(Head) + count * sizeof(Element), alignof(Head));
        Head *head = ::new (block) Head();
        Element *first = elements(head);
        for (std::size_t i = 0; i < count; ++i)
            ::new (static_cast<void *>(first + i)) Element();
        return head;
    }

    static Element *elements(Head *head)
    {
        return std::launder(
            reinterpret_cast<Element *>(reinterpret_cast<std::byte *>(head) + sizeof(Head)));
    }
    static const Element *elements(const Head *head)
    {
        return std::launder(reinterpret_cast<const Element *>(
            reinterpret_cast<const std::byte *>(head) + sizeof(Head)));
    }
};

} // namespace Qor

#endif
