#ifndef QOR_STRINGS_UTILS_H_
#define QOR_STRINGS_UTILS_H_

#include <string>
#include <vector>

// Byte-wise string helpers. Character classes and case are those of ASCII: bytes 128 to 255 are
// neither letters nor digits and keep their value under case mapping.
namespace Qor {

// Case-insensitive three-way comparison; only the sign of the result is meaningful, and a proper
// prefix sorts first.
int strcasecmp(const std::string &a, const std::string &b);

std::string tolower(const std::string &s);
std::string toupper(const std::string &s);

// True when every byte is of the class; true for the empty string.
bool isdigit(const std::string &s);
bool isalpha(const std::string &s);
bool isalnum(const std::string &s);

// The value of a hexadecimal digit of either case, or -1 for any other byte.
int hex_digit_value(char c);

// s without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string strip(const std::string &s);

// Backslash escapes for control characters, quotes and backslashes, and with escape_8bit for
// the bytes 128 to 255 too; c_unescape reads them back.
std::string c_escape(const std::string &s, bool escape_8bit = false);
// The same escapes for the control characters alone, so that text quoted in a message keeps
// its quotes and backslashes as written and stays on one line.
std::string escape_controls(const std::string &s);
// Decodes backslash escapes; throws std::invalid_argument "c_unescape" on a malformed one.
std::string c_unescape(const std::string &s);

// The splitters take a negative max_split for no limit; otherwise, once max_split pieces are
// taken, the rest of s becomes the last piece unsplit.
//
// Cuts at any of the separator characters, dropping empty pieces.
std::vector<std::string> split(const std::string &s, const std::string &separators,
                               int max_split = -1);
std::vector<std::string> split(const std::string &s, char separator, int max_split = -1);
// Cuts at every occurrence of the whole separator, keeping empty fields.
std::vector<std::string> split_fields(const std::string &s, const std::string &separator,
                                      int max_split = -1);
std::vector<std::string> split_fields(const std::string &s, char separator, int max_split = -1);
// Cuts at every occurrence of the whole separator, dropping empty pieces.
std::vector<std::string> split_at_string(const std::string &s, const std::string &separator,
                                         int max_split = -1);

} // namespace Qor

#endif
