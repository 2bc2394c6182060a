#ifndef QOR_STRINGS_BAD_REGEX_H_
#define QOR_STRINGS_BAD_REGEX_H_

#include <stdexcept>
#include <string>

namespace Qor {

// A syntax error in a regular expression. The message shows the pattern around the faulty
// position with a caret under it:
//
//     unmatched '('
//     a(b
//      ^
class bad_regex : public std::logic_error {
public:
    bad_regex(const std::string &message, const std::string &pattern,
              std::string::const_iterator where);
};

} // namespace Qor

#endif
