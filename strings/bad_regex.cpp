#include "strings/bad_regex.h"

#include "strings/formatter.h"

#include <cstddef>

namespace Qor {

namespace {

constexpr std::size_t window_size = 60;
// How far the caret stands into the window once the window has to scroll.
constexpr std::size_t caret_column = 40;

std::string describe(const std::string &message, const std::string &pattern,
                     std::string::const_iterator where)
{
    std::size_t offset = where - pattern.begin();
    std::size_t first = offset <= caret_column ? 0 : offset - caret_column;
    return format("%s\n%s\n%s^", message, pattern.substr(first, window_size),
                  std::string(offset - first, ' '));
}

} // namespace

bad_regex::bad_regex(const std::string &message, const std::string &pattern,
                     std::string::const_iterator where)
    : std::logic_error(describe(message, pattern, where))
{}

} // namespace Qor
