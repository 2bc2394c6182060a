/*
 * Compares, classifies, case-maps, trims, escapes and splits strings one byte at a time. Private
 * helpers carry the shared work: class tests and case maps run a callback over unsigned bytes,
 * both escapers use one routine for control characters, and the splitters that drop empty pieces
 * share a loop driven by a separator rule. The splitter that keeps empty fields has a loop of its
 * own. The functions hand no state from one call to the next, and a malformed escape or an empty
 * whole separator is reported by std::invalid_argument.
 */
#include "strings/utils.h"

#include <cctype>
#include <stdexcept>

#include <algorithm>

namespace Qor {

namespace {

// The <cctype> functions accept only EOF and values that fit an unsigned char. Where char is
// signed, the byte 0xE4 would reach them as -28 instead of 228.
unsigned char byte(char c)
{
    return static_cast<unsigned char>(c);
}

// The signed result makes bytes from 128 sort before ASCII: 0xC8 counts as -56, below every
// letter.
signed char lower_signed(char c)
{
    return static_cast<signed char>(std::tolower(byte(c)));
}

template <typename Predicate>
bool all_bytes(const std::string &s, Predicate predicate)
{
    // The <cctype> tests return any nonzero int for true, hence the comparison with 0. An empty
    // range gives true.
    return std::all_of(s.begin(), s.end(), [&](char c) { return predicate(byte(c)) != 0; });
}

template <typename Map>
std::string map_bytes(const std::string &s, Map map)
{
    // The mapping works on a copy, so the caller's string stays as it was and the length never
    // changes.
    std::string result(s);
    for (char &c : result)
        c = static_cast<char>(map(byte(c)));
    return result;
}

bool is_octal_digit(char c)
{
    return c >= '0' && c <= '7';
}

// Where each separator is and how long it is, for the splitters that share one loop.
struct Separator {
    std::string text;
    bool any_of; // any one character of text, or text as a whole

    std::size_t find(const std::string &s, std::size_t from) const
    {
        // Both searches give npos when nothing is left to find. With any_of and an empty text
        // there is nothing to match, so the string stays in one piece.
        return any_of ? s.find_first_of(text, from) : s.find(text, from);
    }
    std::size_t length() const { return any_of ? 1 : text.size(); }
};

// A limit of 0 is reached before the first piece, so the rest goes out whole; a negative limit is
// never reached.
bool limit_reached(const std::vector<std::string> &pieces, int max_split)
{
    return max_split >= 0 && pieces.size() >= static_cast<std::size_t>(max_split);
}

// Pieces between separators, without the empty ones.
std::vector<std::string> split_pieces(const std::string &s, const Separator &separator,
                                      int max_split)
{
    std::vector<std::string> pieces;
    std::size_t offset = 0;
    while (offset < s.size()) {
        std::size_t p = separator.find(s, offset);
        if (p == std::string::npos)
            p = s.size();
        // The limit is tested only where a non-empty piece starts, so separators ahead of the
        // remainder are dropped and later ones stay. ":a::b:" cut at ":" with limit 1 takes "a"
        // from offset 1, skips the empty piece at 3 and pushes "b:" from offset 4.
        if (p != offset) {
            if (limit_reached(pieces, max_split)) {
                pieces.push_back(s.substr(offset));
                break;
            }
            pieces.push_back(s.substr(offset, p - offset));
        }
        if (p == s.size())
            break;
        offset = p + separator.length();
    }
    return pieces;
}

// The name passed as function becomes the text of the exception, which tells the caller which
// splitter refused.
void require_separator(const std::string &separator, const char *function)
{
    // An empty separator would be found at every offset without ever advancing.
    if (separator.empty())
        throw std::invalid_argument(function);
}

} // namespace

// The first pair of lowered bytes that differs decides; with none, the lengths do. "abc" against
// "AB" agrees on two bytes and gives 1, being longer.
int strcasecmp(const std::string &a, const std::string &b)
{
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        signed char c1 = lower_signed(a[i]);
        signed char c2 = lower_signed(b[i]);
        if (c1 != c2)
            return c1 - c2;
    }
    // A signed byte value here would rank a longer string with a byte of 0 or above 127 level
    // with or before its own prefix.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string tolower(const std::string &s)
{
    return map_bytes(s, [](unsigned char c) { return std::tolower(c); });
}

std::string toupper(const std::string &s)
{
    return map_bytes(s, [](unsigned char c) { return std::toupper(c); });
}

bool isdigit(const std::string &s)
{
    return all_bytes(s, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// This and isalnum ask the C library, whose answer for bytes from 128 follows the current C
// locale; in the default "C" locale they are not letters. isdigit compares the range itself.
bool isalpha(const std::string &s)
{
    return all_bytes(s, [](unsigned char c) { return std::isalpha(c); });
}

bool isalnum(const std::string &s)
{
    return all_bytes(s, [](unsigned char c) { return std::isalnum(c); });
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string strip(const std::string &s)
{
    static const char blanks[] = " \t\r\n";
    // Finding nothing means s is empty or all blanks. That case returns first, since substr at
    // npos would throw std::out_of_range.
    std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // Both positions are inclusive, hence the 1: " a b " has first 1 and last 3, so 3 bytes are
    // kept.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

namespace {

// Appends the escape of a control character, or with escape_8bit of a byte from 128; false,
// appending nothing, for any other byte.
bool append_control_escape(std::string &result, char c, bool escape_8bit)
{
    switch (c) {
    case '\n':
        result += "\\n";
        return true;
    case '\t':
        result += "\\t";
        return true;
    case '\r':
        result += "\\r";
        return true;
    case '\b':
        result += "\\b";
        return true;
    case '\v':
        result += "\\v";
        return true;
    case '\a':
        result += "\\a";
        return true;
    case '\f':
        result += "\\f";
        return true;
    default:
        // Byte 127 passes this test as an ordinary byte and is not escaped.
        const unsigned char b = byte(c);
        if (b >= 32 && (b < 128 || !escape_8bit))
            return false;
        // The octal form has three digits whatever the value, so a digit that follows in the text
        // cannot be taken for part of it. 0xC8 is 200, which gives 3, 1 and 0, written \310.
        result += '\\';
        result += static_cast<char>('0' + (b >> 6));
        result += static_cast<char>('0' + ((b >> 3) & 7));
        result += static_cast<char>('0' + (b & 7));
        return true;
    }
}

} // namespace

std::string c_escape(const std::string &s, bool escape_8bit)
{
    std::string result;
    result.reserve(s.size());
    for (char c : s) {
        // These three must be caught here, because append_control_escape counts them as ordinary
        // bytes.
        if (c == '"' || c == '\'' || c == '\\') {
            result += '\\';
            result += c;
        } else if (!append_control_escape(result, c, escape_8bit)) {
            result += c;
        }
    }
    return result;
}

// The result cannot be decoded reliably: a line feed and a backslash followed by n both come out
// as \n.
std::string escape_controls(const std::string &s)
{
    std::string result;
    result.reserve(s.size());
    for (char c : s) {
        if (!append_control_escape(result, c, false))
            result += c;
    }
    return result;
}

std::string c_unescape(const std::string &s)
{
    std::string result;
    result.reserve(s.size());
    const auto bad_escape = [] {
        return std::invalid_argument("c_unescape");
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            result += s[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the string has none.
        if (++i == s.size())
            throw bad_escape();
        char c = s[i];
        switch (c) {
        case 'x': {
            // The difference counts the x itself, so 3 means that two digits follow. It cannot
            // wrap, as i is below the size here.
            if (s.size() - i < 3)
                throw bad_escape();
            int high = hex_digit_value(s[i + 1]);
            int low = hex_digit_value(s[i + 2]);
            if (high < 0 || low < 0)
                throw bad_escape();
            // For \x4a the digits are 4 and 10, so the byte is 4 * 16 + 10 = 74, the letter J.
            result += static_cast<char>(high * 16 + low);
            // Skips one digit less than the escape has characters left, counting the x; the loop's
            // own increment passes the last.
            i += 2;
            break;
        }
        // A first digit of at most 3 keeps the value in a byte: \377 is 3 * 64 + 7 * 8 + 7 = 255,
        // while \400 ends in the default case.
        case '0':
        case '1':
        case '2':
        case '3':
            if (s.size() - i < 3 || !is_octal_digit(s[i + 1]) || !is_octal_digit(s[i + 2]))
                throw bad_escape();
            result += static_cast<char>((c - '0') * 64 + (s[i + 1] - '0') * 8 + (s[i + 2] - '0'));
            i += 2;
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case 'b':
            result += '\b';
            break;
        case 'v':
            result += '\v';
            break;
        case 'a':
            result += '\a';
            break;
        case 'f':
            result += '\f';
            break;
        case '"':
        case '\'':
        case '\\':
            result += c;
            break;
        default:
            throw bad_escape();
        }
    }
    return result;
}

std::vector<std::string> split(const std::string &s, const std::string &separators, int max_split)
{
    return split_pieces(s, Separator{separators, true}, max_split);
}

std::vector<std::string> split(const std::string &s, char separator, int max_split)
{
    return split(s, std::string(1, separator), max_split);
}

std::vector<std::string> split_at_string(const std::string &s, const std::string &separator,
                                         int max_split)
{
    require_separator(separator, "split_at_string");
    return split_pieces(s, Separator{separator, false}, max_split);
}

std::vector<std::string> split_fields(const std::string &s, const std::string &separator,
                                      int max_split)
{
    require_separator(separator, "split_fields");
    std::vector<std::string> fields;
    // An empty string has no fields, where the loop below would report one empty field.
    if (s.empty())
        return fields;
    std::size_t offset = 0;
    for (;;) {
        // Tested before the search, so the remainder keeps its separators: "a,b,c" with limit 1
        // gives "a" and "b,c".
        if (limit_reached(fields, max_split)) {
            fields.push_back(s.substr(offset));
            break;
        }
        std::size_t p = s.find(separator, offset);
        fields.push_back(s.substr(offset, p == std::string::npos ? p : p - offset));
        if (p == std::string::npos)
            break;
        offset = p + separator.size();
        // A separator at the very end has an empty field behind it: "a," gives "a" and "".
        if (offset == s.size()) {
            fields.emplace_back();
            break;
        }
    }
    return fields;
}

std::vector<std::string> split_fields(const std::string &s, char separator, int max_split)
{
    return split_fields(s, std::string(1, separator), max_split);
}

} // namespace Qor
