#ifndef QOR_DATAFILE_ARGUMENTTYPE_H_
#define QOR_DATAFILE_ARGUMENTTYPE_H_

#include "datafile/argumentstore.h"
#include "datafile/symbol.h"
#include "datafile/value.h"
#include "strings/lexical_error.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Qor::DataFile {

namespace Detail {

// The error of an integer argument that the parameter's type cannot hold, worded as the
// lexical conversion of the same text would be.
lexical_error integer_out_of_range(long value, unsigned bits);

// Stored files write bit patterns: "color 0xFF8000FF;" into an int, "mask -1;" into an
// unsigned. A value of T or of its counterpart with the other signedness is taken as its bit
// pattern; anything wider is an error, not a wrapped number.
template <std::integral T>
T narrow(long value)
{
    using Unsigned = std::make_unsigned_t<T>;
    if constexpr (sizeof(T) < sizeof(long)) {
        using Signed = std::make_signed_t<T>;
        if (value < static_cast<long>(std::numeric_limits<Signed>::min()) ||
            value > static_cast<long>(std::numeric_limits<Unsigned>::max()))
            throw integer_out_of_range(value, std::numeric_limits<Unsigned>::digits);
    }
    return static_cast<T>(static_cast<Unsigned>(value));
}

// The error of a number that its floating-point parameter's type cannot hold, quoting it as
// written: rounded, as 3.40282e+38 for 3.4028236e38, it would read like a number that fits.
// Without the text (the binary form's values), the shortest text that reads as the value.
lexical_error real_out_of_range(double value, std::string_view text, unsigned bits);

// A number beyond the range of T would become an infinity, which no loader can use: a colour,
// a vertex or a uniform of infinite value draws garbage. NaN never fits.
template <std::floating_point T>
T fit(double value, std::string_view text)
{
    const T result = static_cast<T>(value);
    if (!std::isfinite(result))
        throw real_out_of_range(value, text, sizeof(T) * 8);
    return result;
}

} // namespace Detail

// How a loader action's parameter of type T takes its argument: the signature letter it accepts
// and the conversions from a statement's argument and from an argument store.
//
// Types without a row of their own are named values: the argument is an identifier ('e') read
// by the lexical input operator of T, as enumerations are.
template <typename T>
struct ArgumentType {
    static std::string signature() { return "e"; }
    static T from(const Value &arg) { return lexical_cast<T>(arg.value.value<Symbol>().name); }
    static T from(const ArgumentStore &args, unsigned n) { return lexical_cast<T>(args.text(n)); }
};

// Integers take 'i', checked by narrow.
template <typename T>
requires std::integral<T> &&(!std::same_as<T, bool>)struct ArgumentType<T> {
    static std::string signature() { return "i"; }
    static T from(const Value &arg) { return Detail::narrow<T>(arg.value.value<long>()); }
    static T from(const ArgumentStore &args, unsigned n)
    {
        return Detail::narrow<T>(args.integer(n));
    }
};

// Floating point takes 'f', checked by fit, and integers where the signature allowed them.
template <std::floating_point T>
struct ArgumentType<T> {
    static std::string signature() { return "f"; }
    static T from(const Value &arg)
    {
        if (arg.signature == 'i')
            return static_cast<T>(arg.value.value<long>());
        return Detail::fit<T>(arg.value.value<double>(), arg.text.get());
    }
    static T from(const ArgumentStore &args, unsigned n)
    {
        if (args.info.signature[n] == 'i')
            return static_cast<T>(args.integer(n));
        return Detail::fit<T>(args.real(n), std::string_view());
    }
};

template <>
struct ArgumentType<bool> {
    static std::string signature() { return "b"; }
    static bool from(const Value &arg) { return arg.value.value<bool>(); }
    static bool from(const ArgumentStore &args, unsigned n) { return args.boolean(n); }
};

template <>
struct ArgumentType<std::string> {
    static std::string signature() { return "s"; }
    static const std::string &from(const Value &arg) { return arg.value.value<std::string>(); }
    static const std::string &from(const ArgumentStore &args, unsigned n) { return args.text(n); }
};

// A list takes any number of arguments of its element's letter ("X*"), each converted as X.
template <typename X>
struct ArgumentType<std::vector<X>> {
    static std::string signature() { return ArgumentType<X>::signature() + "*"; }
    static std::vector<X> from(const std::vector<Value> &args)
    {
        std::vector<X> list;
        list.reserve(args.size());
        for (const Value &arg : args)
            list.push_back(ArgumentType<X>::from(arg));
        return list;
    }
    static std::vector<X> from(const ArgumentStore &args)
    {
        std::vector<X> list;
        list.reserve(args.info.signature.size());
        for (unsigned n = 0; n < args.info.signature.size(); ++n)
            list.push_back(ArgumentType<X>::from(args, n));
        return list;
    }
};

// A pointer names an item of the loader's collection ('s'); data members only, since the
// lookup needs the loader (see LoadValue).
template <typename Item>
struct ArgumentType<Item *> {
    static std::string signature() { return "s"; }
};

template <typename T>
inline constexpr bool is_list_argument = false;
template <typename X>
inline constexpr bool is_list_argument<std::vector<X>> = true;

} // namespace Qor::DataFile

#endif
