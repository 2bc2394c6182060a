/*
 * Supplies the operations that std::basic_string needs for signed 32-bit code points. Values are
 * compared as signed numbers, and a string given without a length ends at a 0 element. End-of-file
 * lives in a wider integer type, so that -1 and every other 32-bit value stays an ordinary
 * character.
 */
#ifndef QOR_STRINGCODEC_UNICHARTRAITS_H_
#define QOR_STRINGCODEC_UNICHARTRAITS_H_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <ios>

namespace Qor::StringCodec {

// Character traits for strings of signed 32-bit code points. The standard library provides
// traits only for its character types; its generic fallback is deprecated and hands null
// pointers to memcpy for empty ranges.
struct UnicharTraits {
    using char_type = std::int32_t;
    using int_type = std::int64_t;
    using off_type = std::streamoff;
    using pos_type = std::streampos;
    using state_type = std::mbstate_t;
    using comparison_category = std::strong_ordering;

    static constexpr void assign(char_type &to, const char_type &from) noexcept { to = from; }
    static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
    // Signed order: -1 sorts before 0, and compare agrees.
    static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }

    static constexpr int compare(const char_type *a, const char_type *b, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        }
        return 0;
    }

    // s must end in a 0 element, since nothing else stops the loop.
    static constexpr std::size_t length(const char_type *s)
    {
        std::size_t n = 0;
        while (s[n] != 0)
            ++n;
        return n;
    }

    static constexpr const char_type *find(const char_type *s, std::size_t n, const char_type &c)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (s[i] == c)
                return s + i;
        }
        return nullptr;
    }

    static constexpr char_type *move(char_type *to, const char_type *from, std::size_t n)
    {
        if (n == 0)
            return to;
        // The ranges may overlap. To shift three elements up by one, copying forwards would
        // overwrite the second before it is read, so that case runs from the back.
        if (to < from)
            std::copy(from, from + n, to);
        else
            std::copy_backward(from, from + n, to + n);
        return to;
    }

    static constexpr char_type *copy(char_type *to, const char_type *from, std::size_t n)
    {
        // Unlike move, this has no backward case, so to must not lie inside the source range.
        if (n != 0)
            std::copy(from, from + n, to);
        return to;
    }

    static constexpr char_type *assign(char_type *s, std::size_t n, char_type c)
    {
        if (n != 0)
            std::fill_n(s, n, c);
        return s;
    }

    // Keeps the low 32 bits, so eof() becomes 0; compare with eof() before converting.
    static constexpr char_type to_char_type(int_type c) noexcept
    {
        return static_cast<char_type>(c);
    }
    static constexpr int_type to_int_type(char_type c) noexcept { return c; }
    static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
    // Outside the range of every char_type value.
    static constexpr int_type eof() noexcept { return INT64_MIN; }
    // Swaps eof() for 0, a value that differs from it, and leaves others alone.
    static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
};

} // namespace Qor::StringCodec

#endif
