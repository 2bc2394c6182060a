#include "strings/lexicalconverter.h"

#include "strings/format_mismatch.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include <algorithm>

namespace Qor {

void LexicalConverter::result(const std::string &text)
{
    result(std::string(text));
}

// Filled to the width before it is stored, so that a fill that throws leaves the converter as
// it was.
void LexicalConverter::result(std::string &&text)
{
    const std::size_t width = fmt_.get_width();
    if (width > text.size()) {
        const std::size_t fill = width - text.size();
        if (fmt_.get_align() == Fmt::RIGHT)
            text.insert(0, fill, static_cast<char>(fmt_.get_fill()));
        else
            text.append(fill, static_cast<char>(fmt_.get_fill()));
    }
    text_ = std::move(text);
    filled_ = true;
}

const std::string &LexicalConverter::get() const
{
    if (!filled_)
        throw lexical_error("conversion not performed");
    return text_;
}

namespace {

unsigned prefix_length(unsigned base)
{
    switch (base) {
    case 16:
    case 2:
        return 2;
    case 8:
        return 1;
    default:
        return 0;
    }
}

const char *prefix(unsigned base, bool upper)
{
    switch (base) {
    case 16:
        return upper ? "0X" : "0x";
    case 2:
        return upper ? "0B" : "0b";
    case 8:
        return "0";
    default:
        return "";
    }
}

// Writes the digits of magnitude in front of end; returns where they start.
char *write_digits(char *end, std::uint64_t magnitude, unsigned base, const char *digit_chars)
{
    char *p = end;
    if (base == 10) {
        // A constant divisor, which the compiler turns into a multiplication.
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        return p;
    }
    do {
        *--p = digit_chars[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    return p;
}

// Sign, base prefix, zero fill and digits of an integer given as sign and magnitude.
std::string integer_text(bool negative, std::uint64_t magnitude, const Fmt &fmt)
{
    const unsigned base = fmt.get_base() ? fmt.get_base() : 10;
    const char *digit_chars = fmt.get_uppercase() ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[64];
    char *const end = buffer + sizeof(buffer);
    const char *const digits = write_digits(end, magnitude, base, digit_chars);
    const std::size_t count = static_cast<std::size_t>(end - digits);

    const char sign = negative ? '-' : fmt.get_showpos() ? '+' : '\0';
    const std::size_t sign_length = sign ? 1 : 0;
    const std::size_t prefix_shown = fmt.get_showbase() ? prefix_length(base) : 0;
    const std::size_t prefix_written = magnitude != 0 ? prefix_shown : 0;
    std::size_t zeros = 0;
    if (fmt.get_fill() == '0' && count + sign_length + prefix_shown < fmt.get_width())
        zeros = fmt.get_width() - count - sign_length - prefix_shown;

    std::string text(sign_length + prefix_written + zeros + count, '0');
    char *out = text.data();
    if (sign)
        *out++ = sign;
    std::memcpy(out, prefix(base, fmt.get_uppercase()), prefix_written);
    std::memcpy(out + prefix_written + zeros, digits, count);
    return text;
}

template <typename T>
void write_integer(LexicalConverter &conv, T value)
{
    const Fmt &fmt = conv.get_fmt();
    if (fmt.get_type() == Fmt::CHARACTER) {
        conv.result(std::string(1, static_cast<char>(static_cast<unsigned char>(value))));
        return;
    }
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
        negative = value < 0;
    // Modular negation keeps the true magnitude of the most negative value.
    auto magnitude = static_cast<std::uint64_t>(value);
    if (negative)
        magnitude = 0 - magnitude;
    conv.result(integer_text(negative, magnitude, fmt));
}

template <typename T>
std::string special_float_text(T value, const Fmt &fmt)
{
    bool upper = fmt.get_uppercase();
    std::string text = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    if (value < 0)
        text.insert(0, 1, '-');
    else if (fmt.get_showpos())
        text.insert(0, 1, '+');
    // Blanks in front, whatever the fill and alignment.
    if (text.size() < fmt.get_width())
        text.insert(0, fmt.get_width() - text.size(), ' ');
    return text;
}

// a = m * 2^s with m odd; a is finite and not zero.
template <typename T>
void binary_parts(T a, std::uint64_t &m, int &s)
{
    constexpr int digits = std::numeric_limits<T>::digits;
    int exponent;
    const T fraction = std::frexp(a, &exponent);
    m = static_cast<std::uint64_t>(std::ldexp(fraction, digits));
    s = exponent - digits;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    s += zeros;
}

// Whether a lies exactly halfway between two multiples of 10^-q (q < 0: of 10^|q|).
template <typename T>
bool is_tie(T a, long q)
{
    if (a == 0)
        return false;
    std::uint64_t m;
    int s;
    binary_parts(a, m, s);
    // a * 10^q = m * 2^(s+q) * 5^q must have the fraction one half.
    if (q >= 0)
        return s == -(q + 1);
    const long k = -q;
    if (s != k - 1 || k > 27)
        return false;
    std::uint64_t five_to_k = 1;
    for (long i = 0; i < k; ++i)
        five_to_k *= 5;
    return m % five_to_k == 0;
}

// to_chars rounds an exact tie to even; the digits are rounded up at the last written digit.
// Adds one unit to the last digit of a run of decimal digits (a '.' may be among them), and
// returns whether the carry ran out of the front, which leaves a run of zeros.
bool increment_digits(char *begin, char *end)
{
    for (char *p = end; p != begin;) {
        --p;
        if (*p == '.')
            continue;
        if (*p != '9') {
            ++*p;
            return false;
        }
        *p = '0';
    }
    return true;
}

// Room for a number's text: on the stack for the usual precisions.
class TextBuffer {
public:
    explicit TextBuffer(std::size_t size)
        : heap_(size > sizeof(local_) ? std::make_unique<char[]>(size) : nullptr)
        , begin_(heap_ ? heap_.get() : local_)
        , end_(begin_ + size)
    {}

    char *begin() { return begin_; }

    template <typename T>
    char *write(T a, std::chars_format format, long precision)
    {
        const auto r = std::to_chars(begin_, end_, a, format, static_cast<int>(precision));
        if (r.ec != std::errc())
            throw std::length_error("floating-point text too long");
        return r.ptr;
    }

private:
    char local_[512];
    std::unique_ptr<char[]> heap_;
    char *begin_;
    char *end_;
};

// The text of a under fixed notation: `precision` digits after the point.
template <typename T>
std::string fixed_digits(T a, long precision)
{
    TextBuffer buffer(precision + std::numeric_limits<T>::max_exponent10 + 8);
    if (!is_tie(a, precision))
        return std::string(buffer.begin(), buffer.write(a, std::chars_format::fixed, precision));
    // One more digit is exact and ends in 5.
    char *end = buffer.write(a, std::chars_format::fixed, precision + 1) - 1;
    if (precision == 0)
        --end; // the point
    std::string text(buffer.begin(), end);
    if (increment_digits(text.data(), text.data() + text.size()))
        text.insert(0, 1, '1');
    return text;
}

// The shortest text that reads back as a double lies within half a unit in the last place of
// it, far below a unit of the 14th digit. Rounded to at most that many digits, it therefore
// rounds as the exact value does, unless its first dropped digit is 4 or 5: then false.
bool rounded_shortest(double a, long count, std::string &digits, long &e)
{
    // Subnormals carry fewer significant bits, so their shortest text can be a single digit.
    if (count > 14 || std::fabs(a) < std::numeric_limits<double>::min())
        return false;
    char buffer[32];
    char *const end =
        std::to_chars(buffer, buffer + sizeof(buffer), a, std::chars_format::scientific).ptr;
    char *const mark = std::find(buffer, end, 'e');
    std::from_chars(mark + 1 + (mark[1] == '+'), end, e);
    digits.assign(1, buffer[0]);
    if (mark - buffer > 2)
        digits.append(buffer + 2, mark);
    if (digits.size() <= static_cast<std::size_t>(count)) {
        digits.append(count - digits.size(), '0');
        return true;
    }
    const char dropped = digits[count];
    if (dropped == '4' || dropped == '5')
        return false;
    digits.resize(count);
    if (dropped > '5' && increment_digits(digits.data(), digits.data() + count)) {
        digits[0] = '1';
        ++e;
    }
    return true;
}

// The first `count` significant digits of a, rounded, and the decimal exponent of the first.
template <typename T>
std::string significant_digits(T a, long count, long &e)
{
    if constexpr (std::is_same_v<T, double>) {
        std::string digits;
        if (rounded_shortest(a, count, digits, e))
            return digits;
    }
    TextBuffer buffer(count + 16);
    const auto scientific = [&](long digits) {
        const char *const start = buffer.begin();
        const char *const end = buffer.write(a, std::chars_format::scientific, digits - 1);
        const char *const mark = std::find(start, end, 'e');
        std::from_chars(mark + 1 + (mark[1] == '+'), end, e);
        std::string text(1, start[0]);
        if (digits > 1)
            text.append(start + 2, mark);
        return text;
    };
    std::string digits = scientific(count);
    if (!is_tie(a, count - 1 - e))
        return digits;
    // One more digit is exact and ends in 5.
    digits = scientific(count + 1);
    digits.pop_back();
    if (increment_digits(digits.data(), digits.data() + digits.size())) {
        digits[0] = '1';
        ++e;
    }
    return digits;
}

// The smallest T that is at least 10^-4, where general notation leaves the exponent form.
template <typename T>
T smallest_above_ten_to_minus_four()
{
    static const T threshold = [] {
        T nearest;
        const char text[] = "1e-4";
        std::from_chars(text, text + 4, nearest);
        char digits[64];
        std::to_chars(digits, digits + sizeof(digits), nearest, std::chars_format::scientific,
                      40);
        return digits[0] == '9' ? std::nextafter(nearest, T(1)) : nearest;
    }();
    return threshold;
}

template <typename T>
std::string float_text(T value, const Fmt &fmt)
{
    const Fmt::FloatMode mode = fmt.get_fmode();
    const bool upper = fmt.get_uppercase();
    const char sign = value < 0 ? '-' : fmt.get_showpos() ? '+' : '\0';
    const std::size_t sign_size = sign ? 1 : 0;
    const T a = std::fabs(value);
    const long precision = fmt.get_precision();

    std::string text;
    long e = 0;
    bool exponent = false;
    if (mode == Fmt::FIXED) {
        text = fixed_digits(a, precision);
    } else {
        // Digits before the point, and zeros written before the digits.
        long I = 1, Z = 0;
        const long N = mode == Fmt::SCIENTIFIC ? precision + 1 : precision ? precision : 1;
        const std::string digits = significant_digits(a, N, e);
        if (mode == Fmt::SCIENTIFIC) {
            exponent = true;
        } else {
            // The notation follows the exponent before rounding, except that a value rounded
            // up to 10^P takes the exponent form: one rounded up to 10^-4 keeps it.
            const bool rounded_up_to_minus_four =
                e == -4 && a < smallest_above_ten_to_minus_four<T>();
            if (e < -4 || e >= N || rounded_up_to_minus_four)
                exponent = true;
            else if (e >= 0)
                I = e + 1;
            else
                Z = -e;
        }
        text.reserve(Z + N + 8);
        text.append(Z, '0');
        text += digits;
        if (I < Z + N)
            text.insert(I, 1, '.');
    }

    const bool has_point = text.find('.') != std::string::npos;
    if (fmt.get_showpoint()) {
        if (!has_point)
            text += '.';
    } else if (mode == Fmt::GENERAL && has_point) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }

    if (exponent) {
        // A sign and at least two digits.
        text += upper ? 'E' : 'e';
        text += e < 0 ? '-' : '+';
        const long magnitude = e < 0 ? -e : e;
        if (magnitude < 10)
            text += '0';
        char digits[8];
        text.append(digits, std::to_chars(digits, digits + sizeof(digits), magnitude).ptr);
    }

    if (fmt.get_fill() == '0' && text.size() + sign_size < fmt.get_width())
        text.insert(0, fmt.get_width() - text.size() - sign_size, '0');
    if (sign)
        text.insert(text.begin(), sign);
    return text;
}

template <typename T>
void write_float(LexicalConverter &conv, T value)
{
    const Fmt &fmt = conv.get_fmt();
    if (fmt.get_type() == Fmt::CHARACTER)
        throw format_mismatch("floating-point conversion with character format");
    if (std::isnan(value) || std::isinf(value))
        conv.result(special_float_text(value, fmt));
    else
        conv.result(float_text(value, fmt));
}

} // namespace

void operator<<(LexicalConverter &conv, float value)
{
    write_float(conv, value);
}

std::string Detail::general_text(double value)
{
    static const Fmt general("g");
    if (std::isnan(value) || std::isinf(value))
        return special_float_text(value, general);
    return float_text(value, general);
}

void operator<<(LexicalConverter &conv, double value)
{
    write_float(conv, value);
}

void operator<<(LexicalConverter &conv, long double value)
{
    write_float(conv, value);
}

void operator<<(LexicalConverter &conv, char value)
{
    if (conv.get_fmt().get_type() == Fmt::NUMERIC)
        write_integer(conv, static_cast<signed char>(value));
    else
        conv.result(std::string(1, value));
}

void operator<<(LexicalConverter &conv, signed char value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, unsigned char value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, short value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, unsigned short value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, int value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, unsigned int value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, long value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, unsigned long value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, long long value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, unsigned long long value)
{
    write_integer(conv, value);
}

void operator<<(LexicalConverter &conv, const void *value)
{
    write_integer(conv, reinterpret_cast<std::uintptr_t>(value));
}

void operator<<(LexicalConverter &conv, bool value)
{
    if (conv.get_fmt().get_type() == Fmt::STRING)
        conv.result(value ? "true" : "false");
    else
        conv.result(value ? "1" : "0");
}

void operator<<(LexicalConverter &conv, const std::string &value)
{
    if (conv.get_fmt().get_type() == Fmt::NUMERIC)
        throw format_mismatch("string conversion with numeric format");
    conv.result(value);
}

void operator<<(LexicalConverter &conv, const char *value)
{
    if (conv.get_fmt().get_type() == Fmt::NUMERIC)
        throw format_mismatch("string conversion with numeric format");
    conv.result(std::string(value));
}

} // namespace Qor
