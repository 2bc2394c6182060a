#include "strings/formatter.h"

#include "strings/format_error.h"

#include <cstring>

namespace Qor {

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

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
    owned_ = other.owned_;
    fmt_ = other.borrowed_ ? other.fmt_ : std::string_view(owned_);
    borrowed_ = other.borrowed_;
    pos_ = other.pos_;
    result_ = other.result_;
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

void Formatter::append_decimal(bool negative, std::uint64_t magnitude)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    char buffer[24];
    char *const end = buffer + sizeof(buffer);
    char *p = end;
    while (magnitude >= 100) {
        const auto pair = static_cast<std::size_t>(magnitude % 100) * 2;
        magnitude /= 100;
        *--p = pairs[pair + 1];
        *--p = pairs[pair];
    }
    if (magnitude >= 10) {
        *--p = pairs[magnitude * 2 + 1];
        *--p = pairs[magnitude * 2];
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (negative)
        *--p = '-';
    result_.append(p, end);
    advance();
}

const std::string &Formatter::str() const &
{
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
        result_.append(literal, p);
        if (p == end) {
            pos_ = fmt_.size();
            return;
        }
        pos_ = static_cast<std::size_t>(p + 1 - begin);
        if (pos_ == fmt_.size())
            throw format_error("Malformed format string");
        if (fmt_[pos_] != '%')
            return;
        result_ += '%';
        ++pos_;
    }
}

Fmt Formatter::get_conversion()
{
    if (pos_ == fmt_.size())
        throw format_error("Too many arguments for format");

    std::size_t letter = pos_;
    while (letter < fmt_.size() && !is_letter(fmt_[letter]))
        ++letter;
    if (letter == fmt_.size())
        throw format_error("Malformed format string");

    const std::size_t length = letter + 1 - pos_;
    const char *const start = fmt_.data() + pos_;
    pos_ = letter + 1;
    Fmt fmt;
    // The spec needs its own terminating NUL; the usual short ones stay off the heap.
    char spec[32];
    if (length < sizeof(spec)) {
        std::memcpy(spec, start, length);
        spec[length] = '\0';
        fmt.parse(spec);
    } else {
        fmt.parse(std::string(start, length).c_str());
    }
    return fmt;
}

} // namespace Qor
