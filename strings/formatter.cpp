#include "strings/formatter.h"

#include "strings/format_error.h"

namespace Qor {

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Formatter::Formatter(const std::string &fmt)
    : fmt_(fmt)
{
    advance();
}

const std::string &Formatter::str() const
{
    if (pos_ != fmt_.size())
        throw format_error("Too few arguments for format");
    return result_;
}

void Formatter::advance()
{
    while (pos_ < fmt_.size()) {
        char c = fmt_[pos_++];
        if (c != '%') {
            result_ += c;
            continue;
        }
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

    std::string spec = fmt_.substr(pos_, letter + 1 - pos_);
    pos_ = letter + 1;
    Fmt fmt;
    fmt.parse(spec.c_str());
    return fmt;
}

} // namespace Qor
