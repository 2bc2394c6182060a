/*
 * Turns a printf-like conversion spec into the fields of a Fmt, and puts those fields on an output
 * stream. The spec is read from left to right: flags, width, precision, then exactly one
 * conversion letter. Parsing does not reset the object first, so flags set earlier stay on. The
 * width and precision setters keep the same limits as the parser.
 */
#include "strings/fmt.h"

#include "strings/format_error.h"

#include <ostream>
#include <stdexcept>

namespace Qor {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a width or precision; throws format_error with the spec as message when the number
// exceeds the limit. Checked at each digit, so that a long number cannot wrap below it.
std::uint32_t read_number(const char *&p, std::uint32_t limit, const char *spec)
{
    // Without any digit the result is 0, so "%.f" has precision 0. The value is at most 1000000
    // before each further digit, hence at most 10000009 after it, which fits 32 bits.
    std::uint32_t value = 0;
    for (; is_digit(*p); ++p) {
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        if (value > limit)
            throw format_error(spec);
    }
    return value;
}

} // namespace

void Fmt::parse(const char *spec)
{
    const char *p = spec;
    if (*p == '%')
        ++p;

    // Flags may come in any order and repeat. A leading 0 is taken here, so in "%02X" the 0 is the
    // fill and the width is 2.
    for (;; ++p) {
        if (*p == '#')
            showbase_ = showpoint_ = true;
        else if (*p == '0')
            fill_ = '0';
        else if (*p == '-')
            align_ = LEFT;
        else if (*p == '+')
            showpos_ = true;
        else
            break;
    }
    // Done after the loop so that '-' beats '0' in either order: zeros to the right of a number
    // would change its value.
    if (align_ == LEFT)
        fill_ = ' ';

    width_ = read_number(p, max_width, spec);
    if (*p == '.') {
        ++p;
        precision_ = read_number(p, max_precision, spec);
    }

    // Holds for every letter but c and s, which replace it below.
    type_ = NUMERIC;
    switch (*p) {
    case 'd':
    case 'u':
        base_ = 10;
        break;
    case 'i':
        base_ = 0;
        break;
    case 'X':
        uppercase_ = true;
        [[fallthrough]];
    case 'x':
        base_ = 16;
        break;
    case 'o':
        base_ = 8;
        break;
    case 'b':
        base_ = 2;
        break;
    case 'P':
        uppercase_ = true;
        [[fallthrough]];
    case 'p':
        base_ = 16;
        showbase_ = true;
        break;
    case 'E':
        uppercase_ = true;
        [[fallthrough]];
    case 'e':
        fmode_ = SCIENTIFIC;
        break;
    case 'F':
        uppercase_ = true;
        [[fallthrough]];
    case 'f':
        fmode_ = FIXED;
        break;
    case 'G':
        uppercase_ = true;
        [[fallthrough]];
    case 'g':
        fmode_ = GENERAL;
        break;
    case 'c':
        type_ = CHARACTER;
        break;
    case 's':
        type_ = STRING;
        break;
    default:
        throw format_error(spec);
    }

    // The switch has matched a letter, so p[1] is at worst the terminating NUL.
    if (p[1] != '\0')
        throw format_error(spec);
}

Fmt &Fmt::width(unsigned w)
{
    if (w > max_width)
        throw format_error("Fmt::width");
    width_ = w;
    return *this;
}

Fmt &Fmt::precision(unsigned p)
{
    if (p > max_precision)
        throw format_error("Fmt::precision");
    precision_ = p;
    return *this;
}

Fmt &Fmt::base(unsigned b)
{
    // The integer writer has digits up to base 16, and base 1 would never finish.
    if (b != 0 && b != 2 && b != 8 && b != 10 && b != 16)
        throw std::invalid_argument("Fmt::base");
    base_ = b;
    return *this;
}

void Fmt::apply(std::ostream &stream) const
{
    std::ios_base::fmtflags flags{};
    if (uppercase_)
        flags |= std::ios_base::uppercase;
    if (showpos_)
        flags |= std::ios_base::showpos;
    if (showpoint_)
        flags |= std::ios_base::showpoint;
    if (showbase_)
        flags |= std::ios_base::showbase;

    // A zero fill decides the adjustment whatever align_ says: internal puts the zeros after the
    // sign, so -5 in width 5 becomes -0005.
    if (fill_ == '0')
        flags |= std::ios_base::internal;
    else if (align_ == LEFT)
        flags |= std::ios_base::left;
    else
        flags |= std::ios_base::right;

    // GENERAL sets neither flag, which is how a stream selects the %g style.
    if (fmode_ == SCIENTIFIC)
        flags |= std::ios_base::scientific;
    else if (fmode_ == FIXED)
        flags |= std::ios_base::fixed;

    if (base_ == 16)
        flags |= std::ios_base::hex;
    else if (base_ == 8)
        flags |= std::ios_base::oct;
    else
        flags |= std::ios_base::dec;

    stream.flags(flags);
    stream.fill(fill_);
    // A stream drops its width to 0 after a formatted output, so the format has to be applied
    // again for each padded value.
    stream.width(width_);
    stream.precision(precision_);
}

} // namespace Qor
