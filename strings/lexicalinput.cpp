// Input operators of lexical conversion: strict reading of a whole text as a value.

#include "strings/format_mismatch.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Qor {

namespace {

[[noreturn]] void fail(const char *message, const std::string &text)
{
    throw lexical_error(format(message, text));
}

// Resolves the automatic base from the prefix at pos and skips the prefix.
unsigned automatic_base(const std::string &text, std::size_t &pos)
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
T parse_integer(const std::string &text, unsigned base)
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
    const Magnitude limit_before_last_digit = limit / base;
    const unsigned last_digit_limit = static_cast<unsigned>(limit % base);
    Magnitude magnitude = 0;
    for (; pos < text.size(); ++pos) {
        int digit = hex_digit_value(text[pos]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            throw lexical_error(format("conversion of '%s' to integer (base-%d)", text, base));
        // Compared before multiplying, so that a 64-bit magnitude never wraps.
        if (magnitude > limit_before_last_digit ||
            (magnitude == limit_before_last_digit &&
             static_cast<unsigned>(digit) > last_digit_limit))
            throw lexical_error(format("conversion of '%s' to %d-bit integer", text, bits));
        magnitude = static_cast<Magnitude>(magnitude * base + static_cast<Magnitude>(digit));
    }
    return negative ? static_cast<T>(Magnitude(0) - magnitude) : static_cast<T>(magnitude);
}

template <typename T>
void read_integer(const LexicalConverter &conv, T &value)
{
    value = parse_integer<T>(conv.get(), conv.get_fmt().get_base());
}

long double scale_by_power_of_ten(long double v, std::int64_t exponent)
{
    // Stops once the value can change no further, so huge exponents return at once.
    for (; exponent > 0 && v != 0 && v <= std::numeric_limits<long double>::max(); --exponent)
        v *= 10;
    for (; exponent < 0 && v != 0 && v <= std::numeric_limits<long double>::max(); ++exponent)
        v /= 10;
    return v;
}

long double read_floating_point(const std::string &text)
{
    if (text.empty())
        fail("conversion of '%s' to floating-point", text);
    std::size_t pos = 0;
    bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++pos;
    if (pos == text.size())
        fail("conversion of '%s' to floating-point", text);

    long double v = 0;
    std::int64_t exponent = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            if (point)
                --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == 'e' || c == 'E') {
            exponent += parse_integer<int>(text.substr(pos + 1), 10);
            break;
        } else {
            fail("conversion of '%s' to floating-point", text);
        }
    }
    v = scale_by_power_of_ten(v, exponent);
    return negative ? -v : v;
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
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, unsigned char &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, short &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, unsigned short &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, int &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, unsigned int &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, long &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, unsigned long &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, long long &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, unsigned long long &value)
{
    read_integer(conv, value);
}

void operator>>(const LexicalConverter &conv, float &value)
{
    value = static_cast<float>(read_floating_point(conv.get()));
}

void operator>>(const LexicalConverter &conv, double &value)
{
    value = static_cast<double>(read_floating_point(conv.get()));
}

void operator>>(const LexicalConverter &conv, long double &value)
{
    value = read_floating_point(conv.get());
}

} // namespace Qor
