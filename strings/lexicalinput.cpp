// Input operators of lexical conversion: strict reading of a whole text as a value.

#include "strings/format_mismatch.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <new>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <type_traits>

namespace Qor {

namespace {

[[noreturn]] void fail(const char *message, std::string_view text)
{
    throw lexical_error(format(message, std::string(text)));
}

// Resolves the automatic base from the prefix at pos and skips the prefix.
unsigned automatic_base(std::string_view text, std::size_t &pos)
{
    if (text[pos] != '0' || pos + 1 == text.size())
        return 10;
    char next = text[pos + 1];
    if (next == 'x' || next == 'X') {
        pos += 2;
        return 16;
    }
    if (next == 'b' || next == 'B') {
        pos += 2;
        return 2;
    }
    pos += 1;
    return 8;
}

// Reads an integer text in base (0: from its prefix) as a T, checking the range digit by digit.
template <typename T>
T parse_integer(std::string_view text, unsigned base)
{
    constexpr int bits = std::numeric_limits<T>::digits + std::is_signed_v<T>;
    if (text.empty())
        fail("conversion of '%s' to integer", text);

    std::size_t pos = 0;
    bool negative = false;
    if (text[0] == '-') {
        if constexpr (std::is_unsigned_v<T>)
            fail("conversion of '%s' to unsigned integer", text);
        negative = true;
        ++pos;
    } else if (text[0] == '+') {
        ++pos;
    }
    if (pos == text.size())
        fail("conversion of '%s' to integer", text);

    if (base == 0)
        base = automatic_base(text, pos);

    using Magnitude = std::make_unsigned_t<T>;
    // The most negative value's magnitude is one more than the largest value's.
    const Magnitude largest = std::numeric_limits<T>::max();
    const Magnitude limit = negative ? static_cast<Magnitude>(largest + 1u) : largest;
    const auto result = [negative](Magnitude magnitude) {
        return negative ? static_cast<T>(Magnitude(0) - magnitude) : static_cast<T>(magnitude);
    };

    // Up to 19 decimal digits cannot wrap 64 bits, so the range is checked once at the end
    // (or at the first bad character: the magnitude only grows, so had it passed the limit
    // before, it is past it there too).
    if (base == 10 && text.size() - pos <= 19) {
        std::uint64_t magnitude = 0;
        for (; pos < text.size(); ++pos) {
            const unsigned digit = static_cast<unsigned char>(text[pos]) - unsigned('0');
            if (digit > 9)
                break;
            magnitude = magnitude * 10 + digit;
        }
        if (magnitude > limit)
            throw lexical_error(format("conversion of '%s' to %d-bit integer", std::string(text), bits));
        if (pos < text.size())
            throw lexical_error(
                format("conversion of '%s' to integer (base-%d)", std::string(text), base));
        return result(static_cast<Magnitude>(magnitude));
    }

    const Magnitude limit_before_last_digit = limit / base;
    const unsigned last_digit_limit = static_cast<unsigned>(limit % base);
    Magnitude magnitude = 0;
    for (; pos < text.size(); ++pos) {
        int digit = hex_digit_value(text[pos]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            throw lexical_error(
                format("conversion of '%s' to integer (base-%d)", std::string(text), base));
        // Compared before multiplying, so that a 64-bit magnitude never wraps.
        if (magnitude > limit_before_last_digit ||
            (magnitude == limit_before_last_digit &&
             static_cast<unsigned>(digit) > last_digit_limit))
            throw lexical_error(format("conversion of '%s' to %d-bit integer", std::string(text), bits));
        magnitude = static_cast<Magnitude>(magnitude * base + static_cast<Magnitude>(digit));
    }
    return result(magnitude);
}


// Exponents are held at this size: no text shorter than it has the digits to bring such a number
// back into any type's range, and sums with it cannot overflow.
constexpr std::int64_t exponent_limit = std::int64_t(1) << 40;

// The text after the exponent letter: a sign and decimal digits, of any size. The errors are
// those of an int's text.
std::int64_t read_exponent(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t pos = !text.empty() && (negative || text[0] == '+') ? 1 : 0;
    if (pos == text.size())
        fail("conversion of '%s' to integer", text);
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const unsigned digit = static_cast<unsigned char>(text[pos]) - unsigned('0');
        if (digit > 9)
            fail("conversion of '%s' to integer (base-10)", text);
        magnitude = std::min(magnitude * 10 + digit, exponent_limit);
    }
    return negative ? -magnitude : magnitude;
}

// The decimal exponent of the first significant digit of digits (which hold a point at most
// once) plus one, plus exponent: enough to tell an overflowing text from an underflowing one.
std::int64_t magnitude_order(const char *digits, const char *end, std::int64_t exponent)
{
    std::int64_t order = 0;
    bool point = false;
    bool significant = false;
    for (; digits != end; ++digits) {
        if (*digits == '.') {
            point = true;
        } else if (significant || *digits != '0') {
            // Each significant digit before the point raises the order.
            significant = true;
            order += !point;
        } else {
            // Each zero between the point and the first significant digit lowers it.
            order -= point;
        }
    }
    return order + exponent;
}

// libstdc++ reads a long double through the C library but reports a subnormal result as out of
// range and drops it. The C library's reader keeps it, rounds as for the other types and
// saturates as beyond_range does; it runs in the C locale, whose point the text has.
long double read_with_c_library(const char *digits, const char *end)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!c_locale)
        throw std::bad_alloc();
    const std::string text(digits, end);
    return strtold_l(text.c_str(), nullptr, c_locale);
}

// Reads a decimal text strictly; the value is the correctly rounded T of the exact decimal.
template <typename T>
T read_floating_point(std::string_view text)
{
    if (text.empty())
        fail("conversion of '%s' to floating-point", text);
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *pos = begin;
    const bool negative = *pos == '-';
    if (negative || *pos == '+')
        ++pos;
    if (pos == end)
        fail("conversion of '%s' to floating-point", text);

    const char *const digits = pos;
    bool point = false;
    bool nonzero = false;
    std::int64_t exponent = 0;
    for (; pos != end; ++pos) {
        const char c = *pos;
        if (c >= '0' && c <= '9') {
            nonzero |= c != '0';
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == 'e' || c == 'E') {
            exponent = read_exponent(text.substr(pos - begin + 1));
            break;
        } else {
            fail("conversion of '%s' to floating-point", text);
        }
    }
    const char *const digits_end = pos;

    T value = 0;
    const auto beyond_range = [&] {
        return magnitude_order(digits, digits_end, exponent) > 0
                   ? std::numeric_limits<T>::infinity()
                   : T(0);
    };
    if (!nonzero) {
        // Zero, whatever its exponent.
    } else if (exponent > std::numeric_limits<int>::max() ||
               exponent < std::numeric_limits<int>::min()) {
        // An exponent that from_chars may not read: beyond every type's range, unless billions
        // of digits before it bring the number back, which no sensible text has.
        value = beyond_range();
    } else {
        // The text is now known to be digits, a point at most and a valid exponent, all of
        // which from_chars reads as they stand.
        const std::from_chars_result r = std::from_chars(digits, end, value);
        if (r.ec == std::errc::result_out_of_range) {
            if constexpr (std::is_same_v<T, long double>)
                value = read_with_c_library(digits, end);
            else
                value = beyond_range();
        } else if (r.ec != std::errc() || r.ptr != end)
            fail("conversion of '%s' to floating-point", text);
    }
    return negative ? -value : value;
}

} // namespace

void operator>>(const LexicalConverter &conv, std::string &value)
{
    if (conv.get_fmt().get_type() == Fmt::NUMERIC)
        throw format_mismatch("string conversion with numeric format");
    value = conv.get();
}

void operator>>(const LexicalConverter &conv, bool &value)
{
    const std::string &text = conv.get();
    if (text == "1" || text == "true" || text == "yes" || text == "on")
        value = true;
    else if (text == "0" || text == "false" || text == "no" || text == "off")
        value = false;
    else
        fail("conversion of '%s' to boolean", text);
}

void operator>>(const LexicalConverter &conv, char &value)
{
    if (conv.get_fmt().get_type() == Fmt::NUMERIC) {
        value =
            static_cast<char>(parse_integer<signed char>(conv.get(), conv.get_fmt().get_base()));
        return;
    }
    const std::string &text = conv.get();
    if (text.size() != 1)
        fail("conversion of '%s' to character", text);
    value = text[0];
}

void operator>>(const LexicalConverter &conv, signed char &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, signed char &value)
{
    value = parse_integer<signed char>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, unsigned char &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, unsigned char &value)
{
    value = parse_integer<unsigned char>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, short &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, short &value)
{
    value = parse_integer<short>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, unsigned short &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, unsigned short &value)
{
    value = parse_integer<unsigned short>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, int &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, int &value)
{
    value = parse_integer<int>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, unsigned int &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, unsigned int &value)
{
    value = parse_integer<unsigned int>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, long &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, long &value)
{
    value = parse_integer<long>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, unsigned long &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, unsigned long &value)
{
    value = parse_integer<unsigned long>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, long long &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, long long &value)
{
    value = parse_integer<long long>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, unsigned long long &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &fmt, unsigned long long &value)
{
    value = parse_integer<unsigned long long>(text, fmt.get_base());
}

void operator>>(const LexicalConverter &conv, float &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &, float &value)
{
    value = read_floating_point<float>(text);
}

void operator>>(const LexicalConverter &conv, double &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &, double &value)
{
    value = read_floating_point<double>(text);
}

void operator>>(const LexicalConverter &conv, long double &value)
{
    Detail::read_value(conv.get(), conv.get_fmt(), value);
}

void Detail::read_value(std::string_view text, const Fmt &, long double &value)
{
    value = read_floating_point<long double>(text);
}

template <std::floating_point T>
T finite_lexical_cast(std::string_view text)
{
    const T value = read_floating_point<T>(text);
    if (!std::isfinite(value))
        throw lexical_error(format("conversion of '%s' to %d-bit floating-point",
                                   std::string(text), sizeof(T) * 8));
    return value;
}

template float finite_lexical_cast<float>(std::string_view text);
template double finite_lexical_cast<double>(std::string_view text);

} // namespace Qor
