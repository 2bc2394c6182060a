#ifndef QOR_STRINGS_FORMATTER_H_
#define QOR_STRINGS_FORMATTER_H_

#include "strings/fmt.h"
#include "strings/lexicalconverter.h"

#include <cstddef>
#include <string>
#include <utility>

namespace Qor {

// Builds a text from a printf-like format string, one argument at a time. The conversion letter
// does not state the argument's type: each argument is converted by the output operator of its
// own type under the Fmt parsed from its conversion.
//
//     Formatter("%dx%d")(640)(480).str() == "640x480"
class Formatter {
public:
    // Copies the literal text up to the first conversion.
    explicit Formatter(const std::string &fmt);

    template <typename T>
    Formatter &operator()(const T &arg)
    {
        LexicalConverter conv(get_conversion());
        conv << arg;
        result_ += conv.get();
        advance();
        return *this;
    }

    // The finished text; throws format_error while a conversion is waiting for its argument.
    const std::string &str() const &;
    // The same, taken from a formatter that is done.
    std::string str() &&;

    // Copies literal text into the result up to the next conversion, or to the end.
    void advance();
    // Takes the spec of the conversion at the read position.
    Fmt get_conversion();

private:
    std::string fmt_;
    std::size_t pos_ = 0;
    std::string result_;
};

template <typename... Args>
std::string format(const std::string &fmt, const Args &...args)
{
    Formatter formatter(fmt);
    (formatter(args), ...);
    return std::move(formatter).str();
}

} // namespace Qor

#endif
