/*
 * Walks a format string, copying literal text and handing out its conversions one at a time.
 * Between calls pos_ stands either just after the '%' of a waiting conversion or at the end of the
 * format, and str relies on this to tell whether arguments are missing. Each argument takes its
 * conversion, appends its text and calls advance to reach the next one. Simple integer conversions
 * are read and written here directly; others are parsed into a Fmt.
 */
#include "strings/formatter.h"

#include "strings/format_error.h"

#include <charconv>
#include <cstring>

#include <algorithm>

namespace Qor {

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// The view refers to the formatter's own copy, so the caller's text may go away. owned_ has to be
// initialized before fmt_.
Formatter::Formatter(std::string_view fmt)
    : owned_(fmt)
    , fmt_(owned_)
{
    start();
}

Formatter::Formatter(std::string_view fmt, Borrowed)
    : fmt_(fmt)
    , borrowed_(true)
{
    start();
}

// A copied view would still point into the other formatter's string, so an owning copy views its
// own owned_. A borrowed format stays shared, and its text has to outlive both formatters.
Formatter::Formatter(const Formatter &other)
    : owned_(other.owned_)
    , fmt_(other.borrowed_ ? other.fmt_ : std::string_view(owned_))
    , borrowed_(other.borrowed_)
    , pos_(other.pos_)
    , result_(other.result_)
{}

Formatter &Formatter::operator=(const Formatter &other)
{
    if (this == &other)
        return *this;
    // Both copies are made before anything changes.
    std::string owned = other.owned_;
    // Copying can throw, but the swaps below cannot. The view is set after the swap because a
    // short string keeps its characters inside the object.
    std::string result = other.result_;
    owned_.swap(owned);
    result_.swap(result);
    fmt_ = other.borrowed_ ? other.fmt_ : std::string_view(owned_);
    borrowed_ = other.borrowed_;
    pos_ = other.pos_;
    return *this;
}

void Formatter::start()
{
    // Room for the usual arguments, so that a long text rarely grows more than once; a short
    // one stays in the string itself.
    if (fmt_.size() >= result_.capacity())
        result_.reserve(fmt_.size() + 32);
    advance();
}

bool Formatter::take_plain_conversion(std::string_view letters)
{
    if (pos_ >= fmt_.size() || letters.find(fmt_[pos_]) == std::string_view::npos)
        return false;
    ++pos_;
    return true;
}

// On false the read position is unchanged, though spec may be partly filled; the caller then drops
// it and uses get_conversion. "%05d" gives zero_fill and width 5.
bool Formatter::take_integer_conversion(IntegerSpec &spec)
{
    std::size_t p = pos_;
    while (p < fmt_.size() && fmt_[p] == '0') {
        spec.zero_fill = true;
        ++p;
    }
    // Longer widths take the general way, which checks them against the limit.
    for (int digits = 0; p < fmt_.size() && fmt_[p] >= '0' && fmt_[p] <= '9'; ++p, ++digits) {
        if (digits == 3)
            return false;
        spec.width = spec.width * 10 + static_cast<unsigned>(fmt_[p] - '0');
    }
    if (p == fmt_.size())
        return false;
    switch (fmt_[p]) {
    case 'd':
    case 'i':
    case 'u':
        break;
    case 'X':
        spec.uppercase = true;
        [[fallthrough]];
    case 'x':
        spec.base = 16;
        break;
    // Anything else, such as '#', '-', '+' or a precision, is left to the general way.
    default:
        return false;
    }
    pos_ = p + 1;
    return true;
}

void Formatter::append_integer(bool negative, std::uint64_t magnitude, const IntegerSpec &spec)
{
    // The largest 64-bit magnitude has 20 decimal digits, so the digits fit in every base used
    // here, and the first char is kept free for the sign.
    char buffer[24];
    char *const digits = buffer + 1;
    char *const end = std::to_chars(digits, buffer + sizeof(buffer), magnitude, spec.base).ptr;
    if (spec.uppercase)
        std::transform(digits, end, digits,
                       [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
    char *begin = digits;
    if (negative)
        *--begin = '-';

    // The sign counts towards the width. With width 6, -42 has length 3 and padding 3: "-00042"
    // with zero fill, "   -42" without.
    const auto length = static_cast<std::size_t>(end - begin);
    const std::size_t padding = spec.width > length ? spec.width - length : 0;
    if (padding == 0) {
        result_.append(begin, end);
    } else if (spec.zero_fill) {
        // Zeros go between the sign and the digits.
        result_.append(begin, digits);
        result_.append(padding, '0');
        result_.append(digits, end);
    } else {
        result_.append(padding, ' ');
        result_.append(begin, end);
    }
    advance();
}

const std::string &Formatter::str() const &
{
    // A position short of the end means that advance stopped at a conversion which no argument has
    // taken.
    if (pos_ != fmt_.size())
        throw format_error("Too few arguments for format");
    return result_;
}

std::string Formatter::str() &&
{
    if (pos_ != fmt_.size())
        throw format_error("Too few arguments for format");
    return std::move(result_);
}

// To be called once the waiting conversion has been taken, as whatever stands at pos_ is copied as
// literal text.
void Formatter::advance()
{
    const char *const begin = fmt_.data();
    const char *const end = begin + fmt_.size();
    while (pos_ < fmt_.size()) {
        // Literal text up to the next '%' in one piece.
        const char *literal = begin + pos_;
        const char *p = literal;
        while (p != end && *p != '%')
            ++p;
        // The position moves only past text that is in the result.
        result_.append(literal, p);
        pos_ = static_cast<std::size_t>(p - begin);
        if (p == end)
            return;
        const std::size_t after_percent = pos_ + 1;
        if (after_percent == fmt_.size()) {
            pos_ = after_percent;
            throw format_error("Malformed format string");
        }
        if (fmt_[after_percent] != '%') {
            pos_ = after_percent;
            return;
        }
        // "%%" yields one '%' and needs no argument, so the loop goes on with the text behind it.
        result_ += '%';
        pos_ = after_percent + 1;
    }
}

Fmt Formatter::get_conversion()
{
    if (pos_ == fmt_.size())
        throw format_error("Too many arguments for format");

    // The spec ends at the first letter, whatever stands before it. In "%ld" that is the l, which
    // parse then rejects.
    std::size_t letter = pos_;
    while (letter < fmt_.size() && !is_letter(fmt_[letter]))
        ++letter;
    if (letter == fmt_.size())
        throw format_error("Malformed format string");

    const std::size_t length = letter + 1 - pos_;
    const char *const start = fmt_.data() + pos_;
    Fmt fmt;
    // The spec needs its own terminating NUL; the usual short ones stay off the heap.
    char spec[32];
    // Strictly less, to leave room for the NUL: up to 31 characters fit.
    if (length < sizeof(spec)) {
        std::memcpy(spec, start, length);
        spec[length] = '\0';
        fmt.parse(spec);
    } else {
        fmt.parse(std::string(start, length).c_str());
    }
    // Moved only after parse has succeeded, so a bad spec leaves the position where it was.
    pos_ = letter + 1;
    return fmt;
}

} // namespace Qor
