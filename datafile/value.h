#ifndef QOR_DATAFILE_VALUE_H_
#define QOR_DATAFILE_VALUE_H_

#include "core/variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Qor::DataFile {

// One argument of a statement. The variant holds exactly the type of the letter: long for 'i',
// double for 'f', std::string for 's', bool for 'b' and Symbol for 'e'.
struct Value {
    // Text kept beside the value, held apart so that a Value stays small: statements hold many
    // values and keep text for few of them.
    class Text {
    public:
        Text() = default;
        explicit Text(std::string text)
            : text_(std::make_unique<const std::string>(std::move(text)))
        {}
        Text(const Text &other)
            : text_(other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr)
        {}
        Text(Text &&) noexcept = default;
        Text &operator=(const Text &other) { return *this = Text(other); }
        Text &operator=(Text &&) noexcept = default;
        ~Text() = default;

        // Empty when none is kept.
        std::string_view get() const
        {
            return text_ ? std::string_view(*text_) : std::string_view();
        }

    private:
        std::unique_ptr<const std::string> text_;
    };

    char signature = 0;
    Variant value;
    // An 'f' as written in the text and JSON forms when a float cannot hold it, which the refusal
    // of the number by a float parameter quotes; none otherwise and in the binary form, which
    // holds the value alone.
    Text text = Text();
};

} // namespace Qor::DataFile

#endif
