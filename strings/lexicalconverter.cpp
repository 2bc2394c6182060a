#include "strings/lexicalconverter.h"

#include "strings/format_mismatch.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <algorithm>

namespace Qor {

void LexicalConverter::result(const std::string &text)
{
    filled_ = true;
    std::size_t width = fmt_.get_width();
    if (width <= text.size()) {
        text_ = text;
        return;
    }
    std::string fill(width - text.size(), fmt_.get_fill());
    text_ = fmt_.get_align() == Fmt::RIGHT ? fill + text : text + fill;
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

std::string prefix(unsigned base, bool upper)
{
    switch (base) {
    case 16:
        return upper ? "0X" : "0x";
    case 2:
        return upper ? "0B" : "0b";
    case 8:
        return "0";
    default:
        return {};
    }
}

// Sign, base prefix, zero fill and digits of an integer given as sign and magnitude.
std::string integer_text(bool negative, std::uint64_t magnitude, const Fmt &fmt)
{
    unsigned base = fmt.get_base() ? fmt.get_base() : 10;
    const char *digit_chars = fmt.get_uppercase() ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), digit_chars[magnitude % base]);
        magnitude /= base;
    } while (magnitude);

    std::string sign = negative ? "-" : fmt.get_showpos() ? "+" : "";
    bool is_zero = digits == "0";
    std::string pre = fmt.get_showbase() && !is_zero ? prefix(base, fmt.get_uppercase()) : "";

    if (fmt.get_fill() == '0') {
        std::size_t n = sign.size() + (fmt.get_showbase() ? prefix_length(base) : 0);
        if (digits.size() + n < fmt.get_width())
            digits.insert(0, fmt.get_width() - digits.size() - n, '0');
    }
    return sign + pre + digits;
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

std::string special_float_text(long double value, const Fmt &fmt)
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

// Splits a magnitude into a mantissa m and a decimal exponent e with a = m * 10^e.
long double decimal_mantissa(long double a, Fmt::FloatMode mode, long &e)
{
    e = 0;
    if (a >= 10) {
        long double p = 10;
        e = 1;
        while (a >= 10 * p) {
            p *= 10;
            ++e;
        }
        return a / p;
    }
    if (mode == Fmt::FIXED || a == 0 || a >= 1)
        return a;

    constexpr long double largest_scale = std::numeric_limits<long double>::max() / 10;
    long double q = 1;
    do {
        // The smallest subnormals need a scale beyond the type's range: fold it into the value.
        if (q > largest_scale) {
            a *= q;
            q = 1;
        }
        q *= 10;
        --e;
    } while (a * q < 1);
    return a * q;
}

// 10^n; exact up to 10^27, which covers every usual precision without the slow powl.
long double power_of_ten(long n)
{
    if (n > 27)
        return std::pow(10.0L, static_cast<long double>(n));
    long double result = 1;
    for (long i = 0; i < n; ++i)
        result *= 10;
    return result;
}

std::string float_text(long double value, const Fmt &fmt)
{
    const Fmt::FloatMode mode = fmt.get_fmode();
    const bool upper = fmt.get_uppercase();
    const std::string sign = value < 0 ? "-" : fmt.get_showpos() ? "+" : "";
    const long double a = std::fabs(value);

    long e;
    long double m = decimal_mantissa(a, mode, e);

    // Digits before the point, digits taken from the mantissa, zeros written before them.
    long I = 1, N = 0, Z = 0;
    long P = 0;
    bool exponent = false;
    const long precision = fmt.get_precision();
    switch (mode) {
    case Fmt::FIXED:
        I = a >= 10 ? e + 1 : 1;
        N = precision + I;
        break;
    case Fmt::SCIENTIFIC:
        N = precision + 1;
        exponent = true;
        break;
    case Fmt::GENERAL:
        P = precision ? precision : 1;
        N = P;
        if (e < -4 || e >= P)
            exponent = true;
        else if (e >= 0)
            I = e + 1;
        else
            Z = -e;
        break;
    }

    m += 5 / power_of_ten(N);
    if (m >= 10) {
        m /= 10;
        switch (mode) {
        case Fmt::SCIENTIFIC:
            ++e;
            break;
        case Fmt::GENERAL:
            ++e;
            if (e == P) {
                exponent = true;
                I = 1;
                N = P;
                Z = 0;
            } else if (!exponent) {
                if (Z == 0)
                    ++I;
                else
                    --Z;
            }
            break;
        case Fmt::FIXED:
            ++N;
            ++I;
            break;
        }
    }

    std::string text;
    const long total = Z + N;
    long written = 0;
    auto put = [&](char digit) {
        text += digit;
        if (++written == I && written < total)
            text += '.';
    };
    for (long i = 0; i < Z; ++i)
        put('0');
    for (long i = 0; i < N; ++i) {
        int d = std::min(9, static_cast<int>(m));
        put(static_cast<char>('0' + d));
        m = (m - d) * 10;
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
        text += upper ? 'E' : 'e';
        Fmt exponent_fmt;
        exponent_fmt.showpos().fill('0').width(3);
        text += integer_text(e < 0, static_cast<std::uint64_t>(e < 0 ? -e : e), exponent_fmt);
    }

    if (fmt.get_fill() == '0' && text.size() + sign.size() < fmt.get_width())
        text.insert(0, fmt.get_width() - text.size() - sign.size(), '0');
    return sign + text;
}

void write_float(LexicalConverter &conv, long double value)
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
    conv << std::string(value);
}

} // namespace Qor
