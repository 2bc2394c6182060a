#ifndef QOR_STRINGS_FORMATTER_H_
#define QOR_STRINGS_FORMATTER_H_

#include "strings/fmt.h"
#include "strings/lexicalconverter.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Qor {

namespace Detail {

template <typename T>
concept DecimalInteger = std::same_as<T, signed char> || std::same_as<T, unsigned char> ||
    std::same_as<T, short> || std::same_as<T, unsigned short> || std::same_as<T, int> ||
    std::same_as<T, unsigned> || std::same_as<T, long> || std::same_as<T, unsigned long> ||
    std::same_as<T, long long> || std::same_as<T, unsigned long long>;

template <typename T>
concept PlainText = std::same_as<T, std::string> || std::same_as < std::decay_t<T>,
const char * > || std::same_as<std::decay_t<T>, char *>;

} // namespace Detail

// Builds a text from a printf-like format string, one argument at a time. The conversion letter
// does not state the argument's type: each argument is converted by the output operator of its
// own type under the Fmt parsed from its conversion.
//
//     Formatter("%dx%d")(640)(480).str() == "640x480"
class Formatter {
public:
    // Copies the format, then the literal text up to the first conversion.
    explicit Formatter(std::string_view fmt);
    Formatter(const Formatter &other);
    // One that throws leaves the formatter as it was.
    Formatter &operator=(const Formatter &other);

    // Converts the argument of the next conversion. One that throws takes back what it
    // wrote, so that the argument can be given again.
    template <typename T>
    Formatter &operator()(const T &arg)
    {
        const std::size_t pos = pos_;
        const std::size_t size = result_.size();
        try {
            convert(arg);
        } catch (...) {
            pos_ = pos;
            result_.resize(size);
            throw;
        }
        return *this;
    }

    // The finished text; throws format_error while a conversion is waiting for its argument.
    const std::string &str() const &;
    // The same, taken from a formatter that is done.
    std::string str() &&;

    // Copies literal text into the result up to the next conversion, or to the end. One that
    // throws has copied the text up to the read position.
    void advance();
    // Takes the spec of the conversion at the read position; one that throws leaves it there.
    Fmt get_conversion();

private:
    template <typename... Args>
    friend std::string format(std::string_view fmt, const Args &...args);

    struct Borrowed {};
    // Reads fmt in place: format() keeps it alive for as long as the formatter lives.
    Formatter(std::string_view fmt, Borrowed);

    // The integer conversions that the formatter writes itself: an optional zero fill and a
    // short width before d, i, u, x or X.
    struct IntegerSpec {
        unsigned width = 0;
        bool zero_fill = false;
        int base = 10;
        bool uppercase = false;
    };

    void start();
    template <typename T>
    void convert(const T &arg)
    {
        // The plainest conversions of the usual arguments skip the converter; they give the
        // same text.
        if constexpr (Detail::DecimalInteger<T>) {
            IntegerSpec spec;
            if (take_integer_conversion(spec)) {
                bool negative = false;
                if constexpr (std::is_signed_v<T>)
                    negative = arg < 0;
                // Modular negation keeps the magnitude of the most negative value.
                const auto bits = static_cast<std::uint64_t>(arg);
                append_integer(negative, negative ? 0 - bits : bits, spec);
                return;
            }
        } else if constexpr (std::same_as<T, double>) {
            if (take_plain_conversion("g")) {
                result_ += Detail::general_text(arg);
                advance();
                return;
            }
        } else if constexpr (Detail::PlainText<T>) {
            if (take_plain_conversion("s")) {
                result_.append(std::string_view(arg));
                advance();
                return;
            }
        }
        LexicalConverter conv(get_conversion());
        conv << arg;
        result_ += conv.get();
        advance();
    }
    // Whether the conversion at the read position is a bare letter among letters; if so,
    // takes it.
    bool take_plain_conversion(std::string_view letters);
    // Whether the conversion at the read position is a simple integer one; if so, takes it.
    bool take_integer_conversion(IntegerSpec &spec);
    void append_integer(bool negative, std::uint64_t magnitude, const IntegerSpec &spec);

    std::string owned_;
    std::string_view fmt_;
    bool borrowed_ = false;
    std::size_t pos_ = 0;
    std::string result_;
};

template <typename... Args>
std::string format(std::string_view fmt, const Args &...args)
{
    Formatter formatter(fmt, Formatter::Borrowed());
    // Nothing sees the formatter after a failure: nothing to take back.
    (formatter.convert(args), ...);
    return std::move(formatter).str();
}

} // namespace Qor

#endif
