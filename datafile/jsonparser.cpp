/*
 * Turns a JSON document into statements, one top-level member or element for each call of parse.
 * Characters are grouped into tokens by a small state machine, and parse_value and parse_block
 * call each other to build nested blocks. parse keeps its place between calls in state_ and
 * after_first_; once state_ is FINISHED it returns only invalid statements. String tokens have
 * their escapes decoded before a statement sees them.
 */
#include "datafile/jsonparser.h"

#include "datafile/parse_error.h"
#include "datafile/syntax_error.h"
#include "stringcodec/utf8.h"
#include "strings/utils.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace Qor::DataFile {

namespace {

bool is_space(int c)
{
    return c >= 0 && std::isspace(c);
}

bool is_punctuation(int c)
{
    // strchr also finds the terminating zero, so a zero byte has to be ruled out first.
    return c > 0 && std::strchr("[]{}:,", c);
}

bool is_delimiter(int c)
{
    return is_space(c) || is_punctuation(c);
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The number states are named for what was read last: "-1.5e3" passes SIGN, INTEGER, FRACTION,
// EXPONENT_START and EXPONENT.
enum TokenState {
    SIGN,
    INTEGER,
    FRACTION,
    EXPONENT_START,
    EXPONENT_SIGN,
    EXPONENT,
    WORD,
    STRING,
    ESCAPE,
    CLOSED
};

// The state after character c, or -1 when c cannot stand there.
int next_state(TokenState state, int c)
{
    switch (state) {
    case SIGN:
        return is_digit(c) ? INTEGER : c == '.' ? FRACTION : -1;
    case INTEGER:
        return is_digit(c)              ? INTEGER
               : c == '.'               ? FRACTION
               : (c == 'e' || c == 'E') ? EXPONENT_START
                                        : -1;
    case FRACTION:
        return is_digit(c) ? FRACTION : (c == 'e' || c == 'E') ? EXPONENT_START : -1;
    case EXPONENT_START:
        return (c == '+' || c == '-') ? EXPONENT_SIGN : is_digit(c) ? EXPONENT : -1;
    case EXPONENT_SIGN:
    case EXPONENT:
        return is_digit(c) ? EXPONENT : -1;
    case WORD:
        return std::isalpha(c) ? WORD : -1;
    case STRING:
        return c == '\\' ? ESCAPE : c == '"' ? CLOSED : STRING;
    // Any character may follow the backslash here; escaped judges it once the string is closed.
    case ESCAPE:
        return STRING;
    case CLOSED:
        return -1;
    }
    throw std::logic_error("bad parser state");
}

int first_state(int c)
{
    if (c == '+' || c == '-')
        return SIGN;
    if (c == '.')
        return FRACTION;
    if (is_digit(c))
        return INTEGER;
    if (std::isalpha(c))
        return WORD;
    if (c == '"')
        return STRING;
    return -1;
}

// A lone sign counts as an integer and "1e+" as a float; neither is refused until the text is
// converted to a number.
Token finished_token(TokenState state, const std::string &text)
{
    switch (state) {
    case SIGN:
    case INTEGER:
        return {Token::INTEGER, text};
    case WORD:
        return {Token::IDENTIFIER, text};
    case CLOSED:
        return {Token::STRING, JsonParser::unescape(text.substr(1, text.size() - 2))};
    default:
        return {Token::FLOAT, text};
    }
}

StringCodec::unichar escaped(const StringCodec::ustring &text, std::size_t &pos)
{
    if (pos >= text.size())
        throw std::invalid_argument("JsonParser::unescape");
    switch (StringCodec::unichar c = text[pos++]) {
    case '"':
    case '\\':
    case '/':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'u': {
        StringCodec::unichar code = 0;
        // Builds the code from exactly four digits: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 =
        // 233. The check against 0x80 comes before the cast, which would otherwise turn U+0130
        // into the digit "0".
        for (int n = 0; n < 4; ++n, ++pos) {
            int digit = pos < text.size() && text[pos] < 0x80
                            ? hex_digit_value(static_cast<char>(text[pos]))
                            : -1;
            if (digit < 0)
                throw std::invalid_argument("JsonParser::unescape");
            code = code * 16 + digit;
        }
        return code;
    }
    default:
        throw std::invalid_argument("JsonParser::unescape");
    }
}

} // namespace

JsonParser::JsonParser(Input &in, const std::string &current_source)
    : ParserMode(in, current_source)
{}

std::string JsonParser::unescape(const std::string &text)
{
    using namespace StringCodec;
    ustring decoded = Utf8::Decoder(THROW_ON_ERROR).decode_string(text);
    ustring result;
    result.reserve(decoded.size());
    for (std::size_t pos = 0; pos < decoded.size();) {
        unichar c = decoded[pos++];
        result += c == '\\' ? escaped(decoded, pos) : c;
    }
    return Utf8::Encoder(THROW_ON_ERROR).encode_string(result);
}

Token JsonParser::parse_token()
{
    while (is_space(in.peek()))
        in.get();
    int c = in.get();
    // The end of the input is a special token with empty text, so callers that want a bracket or
    // comma fail with a syntax_error.
    if (c < 0)
        return {Token::SPECIAL, ""};
    std::string text(1, static_cast<char>(c));
    if (is_punctuation(c))
        return {Token::SPECIAL, text};
    int state = first_state(c);
    if (state < 0)
        throw parse_error(text);
    // The delimiter is only peeked at, so it stays for the next token.
    while (true) {
        // Numbers, words and closed strings end before a delimiter; the end of the input
        // leaves them unfinished.
        if (state != STRING && state != ESCAPE && is_delimiter(in.peek()))
            return finished_token(static_cast<TokenState>(state), text);
        c = in.get();
        if (c < 0)
            throw parse_error(text);
        text += static_cast<char>(c);
        state = next_state(static_cast<TokenState>(state), c);
        if (state < 0)
            throw parse_error(text);
    }
}

Statement JsonParser::parse()
{
    if (state_ == FINISHED)
        return Statement();
    Token token = parse_token();
    if (state_ == START) {
        if (token.is_special('[')) {
            state_ = IN_ARRAY;
        } else if (token.is_special('{')) {
            state_ = IN_OBJECT;
        } else {
            state_ = FINISHED;
            throw syntax_error(token.text);
        }
        token = parse_token();
    }
    // The closing bracket is tested before the comma. In "[1,]" it comes after the comma instead,
    // goes to parse_value as a value and is refused there.
    if (token.is_special(state_ == IN_ARRAY ? ']' : '}')) {
        state_ = FINISHED;
        end_document();
        return Statement();
    }
    if (after_first_) {
        if (!token.is_special(','))
            throw syntax_error(token.text);
        token = parse_token();
    }
    after_first_ = true;
    return parse_value(token, state_ == IN_ARRAY ? ELEMENT : MEMBER, std::string(), 0);
}

void JsonParser::end_document()
{
    // Reading the rest leaves the parser without input, so loading ends here.
    while (is_space(in.peek()))
        in.get();
    int c = in.peek();
    if (c >= 0)
        throw syntax_error(std::string(1, static_cast<char>(c)));
}

Statement JsonParser::parse_value(const Token &first, Mode mode, const std::string &parent_keyword,
                                  unsigned depth)
{
    Statement st;
    st.valid = true;
    st.source = source;
    // The first token is read and the delimiter after it is not, so this is the line where the
    // first token ends.
    st.line = in.get_line();
    Token token = first;
    if (mode == MEMBER) {
        if (token.type != Token::STRING)
            throw syntax_error(token.text);
        st.keyword = token.text;
        token = parse_token();
        if (!token.is_special(':'))
            throw syntax_error(token.text);
        token = parse_token();
    } else {
        // Names grow with the depth: an array "b" has elements "b[]", and an array among these has
        // elements "b[][]".
        st.keyword = parent_keyword + "[]";
    }
    if (token.is_special('['))
        parse_block(st, ']', ELEMENT, depth);
    else if (token.is_special('{'))
        parse_block(st, '}', MEMBER, depth);
    else if (token.type == Token::SPECIAL)
        throw syntax_error(token.text);
    else
        st.append_from_token(token);
    return st;
}

void JsonParser::parse_block(Statement &st, char close, Mode mode, unsigned depth)
{
    // Bounds the recursion between parse_value and parse_block. A block directly in the document
    // has depth 0, so max_nesting blocks fit inside each other.
    if (depth >= max_nesting)
        throw syntax_error::too_deep(max_nesting);
    Token token = parse_token();
    // An empty block leaves st.sub empty, like a statement without a block.
    if (token.is_special(close))
        return;
    while (true) {
        st.sub.push_back(parse_value(token, mode, st.keyword, depth + 1));
        token = parse_token();
        if (token.is_special(close))
            return;
        if (!token.is_special(','))
            throw syntax_error(token.text);
        token = parse_token();
    }
}

} // namespace Qor::DataFile
