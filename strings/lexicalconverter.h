#ifndef QOR_STRINGS_LEXICALCONVERTER_H_
#define QOR_STRINGS_LEXICALCONVERTER_H_

#include "strings/fmt.h"

#include <concepts>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Qor {

// One conversion between a value and text under a Fmt.
//
// Output: operator<< computes a value's text and hands it to result(), which fills it to the
// width. Input: operator>> reads get() as a value of the target's type. Other modules take part
// by defining their own operators that do the same.
class LexicalConverter {
public:
    // An output converter, to be filled by an output operator.
    explicit LexicalConverter(const Fmt &fmt)
        : fmt_(fmt)
    {}
    // An input converter over a text.
    LexicalConverter(const std::string &text, const Fmt &fmt)
        : fmt_(fmt)
        , filled_(true)
        , text_(text)
    {}
    LexicalConverter(std::string &&text, const Fmt &fmt)
        : fmt_(fmt)
        , filled_(true)
        , text_(std::move(text))
    {}

    const Fmt &get_fmt() const { return fmt_; }

    // Stores a conversion's text, filled to the format's width. One that throws leaves the
    // converter as it was.
    void result(const std::string &text);
    void result(std::string &&text);

    // The text; throws lexical_error "conversion not performed" before an output operator ran.
    const std::string &get() const;

private:
    Fmt fmt_;
    bool filled_ = false;
    std::string text_;
};

void operator<<(LexicalConverter &conv, char value);
void operator<<(LexicalConverter &conv, signed char value);
void operator<<(LexicalConverter &conv, unsigned char value);
void operator<<(LexicalConverter &conv, short value);
void operator<<(LexicalConverter &conv, unsigned short value);
void operator<<(LexicalConverter &conv, int value);
void operator<<(LexicalConverter &conv, unsigned int value);
void operator<<(LexicalConverter &conv, long value);
void operator<<(LexicalConverter &conv, unsigned long value);
void operator<<(LexicalConverter &conv, long long value);
void operator<<(LexicalConverter &conv, unsigned long long value);
void operator<<(LexicalConverter &conv, bool value);
void operator<<(LexicalConverter &conv, float value);
void operator<<(LexicalConverter &conv, double value);
void operator<<(LexicalConverter &conv, long double value);
void operator<<(LexicalConverter &conv, const std::string &value);
void operator<<(LexicalConverter &conv, const char *value);
void operator<<(LexicalConverter &conv, const void *value);

namespace Detail {

// The text of "%g", for formatting to skip the converter.
std::string general_text(double value);

template <typename T>
concept StreamWritable = requires(std::ostream &stream, const T &value)
{
    stream << value;
};

// Character and untyped pointers have overloads of their own above; any other pointer type
// would otherwise bind to the stream template below in preference to them.
template <typename T>
concept CharOrVoidPointer = std::is_pointer_v<T> &&
    (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> ||
     std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, void>);

template <typename T>
concept WrittenThroughStream = StreamWritable<T> && !CharOrVoidPointer<T>;

} // namespace Detail

// The converter is a constrained template parameter, checked first, so that looking for a
// stream operator (std::ostream << T) never starts checking the stream constraint again.

// Any other type with a stream output operator is written through a configured string stream.
template <std::same_as<LexicalConverter> Converter, Detail::WrittenThroughStream T>
void operator<<(Converter &conv, const T &value)
{
    std::ostringstream stream;
    conv.get_fmt().apply(stream);
    stream << value;
    conv.result(stream.str());
}

template <std::same_as<LexicalConverter> Converter, Detail::CharOrVoidPointer T>
void operator<<(Converter &conv, const T &value)
{
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>)
        conv << static_cast<const char *>(value);
    else
        conv << static_cast<const void *>(value);
}

void operator>>(const LexicalConverter &conv, std::string &value);
void operator>>(const LexicalConverter &conv, bool &value);
void operator>>(const LexicalConverter &conv, char &value);
void operator>>(const LexicalConverter &conv, signed char &value);
void operator>>(const LexicalConverter &conv, unsigned char &value);
void operator>>(const LexicalConverter &conv, short &value);
void operator>>(const LexicalConverter &conv, unsigned short &value);
void operator>>(const LexicalConverter &conv, int &value);
void operator>>(const LexicalConverter &conv, unsigned int &value);
void operator>>(const LexicalConverter &conv, long &value);
void operator>>(const LexicalConverter &conv, unsigned long &value);
void operator>>(const LexicalConverter &conv, long long &value);
void operator>>(const LexicalConverter &conv, unsigned long long &value);
void operator>>(const LexicalConverter &conv, float &value);
void operator>>(const LexicalConverter &conv, double &value);
void operator>>(const LexicalConverter &conv, long double &value);

namespace Detail {

// The numeric input operators without a converter, for lexical_cast to skip copying the text.
void read_value(std::string_view text, const Fmt &fmt, signed char &value);
void read_value(std::string_view text, const Fmt &fmt, unsigned char &value);
void read_value(std::string_view text, const Fmt &fmt, short &value);
void read_value(std::string_view text, const Fmt &fmt, unsigned short &value);
void read_value(std::string_view text, const Fmt &fmt, int &value);
void read_value(std::string_view text, const Fmt &fmt, unsigned int &value);
void read_value(std::string_view text, const Fmt &fmt, long &value);
void read_value(std::string_view text, const Fmt &fmt, unsigned long &value);
void read_value(std::string_view text, const Fmt &fmt, long long &value);
void read_value(std::string_view text, const Fmt &fmt, unsigned long long &value);
void read_value(std::string_view text, const Fmt &fmt, float &value);
void read_value(std::string_view text, const Fmt &fmt, double &value);
void read_value(std::string_view text, const Fmt &fmt, long double &value);

template <typename R, typename V>
concept ReadDirectly = std::is_convertible_v<const V &, std::string_view> &&
    requires(std::string_view text, const Fmt &fmt, R &value)
{
    read_value(text, fmt, value);
};

} // namespace Detail

// lexical_cast<std::string>(value[, fmt]) writes a value as text;
// lexical_cast<T>(text[, fmt]) reads a text as a T.
template <typename R, typename V>
R lexical_cast(const V &value, const Fmt &fmt = Fmt())
{
    if constexpr (std::is_same_v<R, std::string>) {
        LexicalConverter conv(fmt);
        conv << value;
        return conv.get();
    } else if constexpr (Detail::ReadDirectly<R, V>) {
        R result;
        Detail::read_value(std::string_view(value), fmt, result);
        return result;
    } else {
        static_assert(std::is_convertible_v<const V &, std::string>,
                      "lexical_cast reads values from text only");
        LexicalConverter conv(std::string(value), fmt);
        R result;
        conv >> result;
        return result;
    }
}

// lexical_cast<T>(text) for float and double, but lexical_error for a number beyond the range of
// T ("conversion of '1e39' to 32-bit floating-point"), which lexical_cast reads as an infinity.
template <std::floating_point T>
T finite_lexical_cast(std::string_view text);

} // namespace Qor

#endif
