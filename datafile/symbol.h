#ifndef QOR_DATAFILE_SYMBOL_H_
#define QOR_DATAFILE_SYMBOL_H_

#include "strings/lexicalconverter.h"

#include <string>
#include <utility>

namespace Qor::DataFile {

// A named value: an identifier argument that is not true or false. Enumerations take their
// arguments through it, by the lexical conversion of the name.
struct Symbol {
    std::string name;

    Symbol() = default;
    explicit Symbol(const std::string &n)
        : name(n)
    {}
    explicit Symbol(std::string &&n)
        : name(std::move(n))
    {}
    explicit Symbol(const char *n)
        : name(n)
    {}
    // The name is the value's text.
    template <typename T>
    explicit Symbol(const T &value)
        : name(lexical_cast<std::string>(value))
    {}

    // The name read as a T; the input operator of T reports a name it does not know.
    template <typename T>
    T as() const
    {
        return lexical_cast<T>(name);
    }

    bool operator==(const Symbol &) const = default;
};

inline void operator<<(LexicalConverter &conv, const Symbol &symbol)
{
    conv.result(symbol.name);
}

} // namespace Qor::DataFile

#endif
