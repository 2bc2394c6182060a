#ifndef QOR_CORE_KEY_ERROR_H_
#define QOR_CORE_KEY_ERROR_H_

#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Qor {

namespace Detail {

// Binds an enumeration exactly, so that only an output operator of the enumeration's own wins
// over it: the integer operators that its promotion reaches would print a character for an
// 8-bit enumeration.
template <typename E>
requires std::is_enum_v<E>
void operator<<(LexicalConverter &conv, const E &value) = delete;

template <typename T>
concept LexicallyWritable = requires(LexicalConverter &conv, const T &value)
{
    conv << value;
};

} // namespace Detail

// A lookup by a key that is not there. The message shows the key: a string key quoted and
// escaped, any other key as "type(text)".
class key_error : public std::runtime_error {
public:
    template <typename Key>
    explicit key_error(const Key &key)
        : std::runtime_error(make_what(typeid(Key), key_text(key)))
    {}
    // The same, saying where the key was looked for: "<key> not in <place>".
    template <typename Key>
    key_error(const Key &key, const std::string &place)
        : std::runtime_error(make_what(typeid(Key), key_text(key)) + " not in " + place)
    {}

    static std::string make_what(const std::type_info &key_type, const std::string &key_text);

private:
    static constexpr const char *no_text = "<cannot display value>";

    template <typename Key>
    static std::string key_text(const Key &key)
    {
        if constexpr (Detail::LexicallyWritable<Key>) {
            try {
                LexicalConverter conv{Fmt()};
                conv << key;
                return conv.get();
            } catch (const lexical_error &) {
                return no_text;
            }
        } else if constexpr (std::is_enum_v<Key>) {
            // Enumerations without an output operator of their own show their number.
            return key_text(+static_cast<std::underlying_type_t<Key>>(key));
        } else {
            return no_text;
        }
    }
};

} // namespace Qor

#endif
