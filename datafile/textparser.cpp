/*
 * Reads the text form of a data file, one top-level statement per parse call. parse_token skips
 * blanks and comments, then drives the state machine of step and stays_in, looking one byte ahead;
 * parse_statement collects the tokens into keyword, arguments and, by recursion, nested blocks. A
 * malformed token or unfinished comment raises parse_error, and a token in the wrong place raises
 * syntax_error.
 */
#include "datafile/textparser.h"

#include "datafile/parse_error.h"
#include "datafile/syntax_error.h"
#include "strings/utils.h"

#include <stdexcept>

namespace Qor::DataFile {

namespace {

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_hex_digit(int c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_blank(int c)
{
    // '\t' to '\r' are the codes 9 to 13, so line ends are blanks too.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_punctuation(int c)
{
    return c == ';' || c == '{' || c == '}';
}

// The end of the input also ends a token: a last statement cut off there is then reported by
// the grammar instead of vanishing.
bool ends_token(int c)
{
    return c < 0 || is_blank(c) || is_punctuation(c) || c == '/';
}

enum State {
    START,
    SIGN,
    AFTER_ZERO,
    DECIMAL,
    HEXADECIMAL,
    OCTAL,
    FRACTION,
    EXPONENT,
    EXPONENT_SIGN,
    EXPONENT_DIGITS,
    STRING,
    ESCAPE,
    AFTER_STRING,
    IDENTIFIER
};

// What a character does to a token: it is refused, the token must go on, or the token may end
// after it when a delimiter follows.
struct Step {
    enum { REFUSE, CONTINUE, MAY_END } action;
    State next = START;
    Token::Type kind = Token::SPECIAL;
};

constexpr Step refuse()
{
    return {Step::REFUSE};
}

constexpr Step continue_in(State next)
{
    return {Step::CONTINUE, next};
}

constexpr Step end_as(Token::Type kind, State otherwise)
{
    return {Step::MAY_END, otherwise, kind};
}

Step start_number(int c)
{
    if (c == '0')
        return end_as(Token::INTEGER, AFTER_ZERO);
    if (is_digit(c))
        return end_as(Token::INTEGER, DECIMAL);
    // A point needs no digit on either side, so "." alone is a float.
    if (c == '.')
        return end_as(Token::FLOAT, FRACTION);
    return refuse();
}

// The next state counts only when the token goes on: 1.5e3 passes DECIMAL, FRACTION, EXPONENT and
// EXPONENT_DIGITS, and could not end after the e.
Step step(State state, int c)
{
    switch (state) {
    case START:
        if (c == '+' || c == '-')
            return continue_in(SIGN);
        if (c == '"')
            return continue_in(STRING);
        if (is_letter(c) || c == '_' || c == '\\')
            return end_as(Token::IDENTIFIER, IDENTIFIER);
        return start_number(c);
    case SIGN:
        return start_number(c);
    case AFTER_ZERO:
        if (c == 'x')
            return end_as(Token::INTEGER, HEXADECIMAL);
        if (is_digit(c))
            return end_as(Token::INTEGER, OCTAL);
        if (c == '.')
            return end_as(Token::FLOAT, FRACTION);
        // After a leading zero an exponent needs a point first: 0.e5 is a float, 0e5 is refused.
        return refuse();
    case DECIMAL:
        if (is_digit(c))
            return end_as(Token::INTEGER, DECIMAL);
        if (c == '.')
            return end_as(Token::FLOAT, FRACTION);
        if (c == 'e' || c == 'E')
            return continue_in(EXPONENT);
        return refuse();
    case HEXADECIMAL:
        return is_hex_digit(c) ? end_as(Token::INTEGER, HEXADECIMAL) : refuse();
    case OCTAL:
        return c >= '0' && c <= '7' ? end_as(Token::INTEGER, OCTAL) : refuse();
    case FRACTION:
        if (is_digit(c))
            return end_as(Token::FLOAT, FRACTION);
        if (c == 'e' || c == 'E')
            return continue_in(EXPONENT);
        return refuse();
    case EXPONENT:
        if (c == '+' || c == '-')
            return continue_in(EXPONENT_SIGN);
        return is_digit(c) ? end_as(Token::FLOAT, EXPONENT_DIGITS) : refuse();
    case EXPONENT_SIGN:
    case EXPONENT_DIGITS:
        return is_digit(c) ? end_as(Token::FLOAT, EXPONENT_DIGITS) : refuse();
    case STRING:
        if (c == '\\')
            return continue_in(ESCAPE);
        if (c == '"')
            return end_as(Token::STRING, AFTER_STRING);
        return continue_in(STRING);
    case ESCAPE:
        // Any byte after a backslash is taken, so \" does not close the string; finish decodes the
        // escapes.
        return continue_in(STRING);
    case AFTER_STRING:
        // A closing quote needs a delimiter behind it: "a"b is refused at the b.
        return refuse();
    case IDENTIFIER:
        if (is_letter(c) || is_digit(c) || c == '_' || c == '-')
            return end_as(Token::IDENTIFIER, IDENTIFIER);
        return refuse();
    }
    throw std::logic_error("bad parser state");
}

// Whether byte c keeps a token in state as it is, with the same step as the byte before: the
// long runs of identifiers, digits and string contents.
bool stays_in(State state, int c)
{
    switch (state) {
    case IDENTIFIER:
        return is_letter(c) || is_digit(c) || c == '_' || c == '-';
    case DECIMAL:
    case FRACTION:
    case EXPONENT_DIGITS:
        return is_digit(c);
    case STRING:
        // The end of the input is negative and must stop the run.
        return c >= 0 && c != '\\' && c != '"';
    default:
        return false;
    }
}

// The token's text as it is handed on: strings without quotes and with escapes decoded,
// identifiers without a leading backslash.
Token finish(Token::Type kind, std::string &&text)
{
    if (kind == Token::STRING) {
        text.pop_back();
        text.erase(0, 1);
        if (text.find('\\') != std::string::npos)
            text = c_unescape(text);
        return {kind, std::move(text)};
    }
    if (kind == Token::IDENTIFIER && text[0] == '\\')
        text.erase(0, 1);
    return {kind, std::move(text)};
}

} // namespace

// Returns the first byte of the next token, already consumed, or -1 at the end of the input.
int TextParser::skip_blanks_and_comments()
{
    // Blanks before a token, the usual case, without the comment machine.
    for (int c; (c = in.peek()) != '/';) {
        if (c < 0)
            return -1;
        in.get();
        if (!is_blank(c))
            return c;
    }
    enum { NONE, LINE, BLOCK, BLOCK_CLOSING } comment = NONE;
    while (true) {
        if (in.peek() < 0) {
            // Either kind of comment must be closed, a line comment by its newline, before the
            // input ends.
            if (comment != NONE)
                throw parse_error("");
            return -1;
        }
        int c = in.get();
        int n = in.peek();
        if (c == '/' && n == '/' && comment == NONE) {
            comment = LINE;
        } else if (c == '/' && n == '*') {
            if (comment == NONE)
                comment = BLOCK;
            else if (comment == BLOCK_CLOSING)
                comment = NONE;
        } else if (c == '\n' && comment == LINE) {
            comment = NONE;
        } else if (c == '*' && n == '/' && comment == BLOCK) {
            // The '*' of the opening "/*" counts: "/*/" is a whole comment.
            comment = BLOCK_CLOSING;
        } else if (comment == BLOCK_CLOSING) {
            comment = NONE; // the closing '/'
        } else if (comment == NONE && !is_blank(c)) {
            // A '/' that opens no comment also comes back here, and step then refuses it.
            return c;
        }
    }
}

Token TextParser::parse_token()
{
    int c = skip_blanks_and_comments();
    if (c < 0)
        return {Token::SPECIAL, std::string()};
    if (is_punctuation(c)) {
        // Look at the next byte as after any token: "__z;" leaves it pending, uncompressed.
        in.peek();
        return {Token::SPECIAL, std::string(1, static_cast<char>(c))};
    }

    std::string text;
    State state = START;
    while (true) {
        text += static_cast<char>(c);
        Step next = step(state, c);
        // The text includes the refused byte: 12a is reported whole.
        if (next.action == Step::REFUSE)
            throw parse_error(text);
        // Only peeked at, so a delimiter stays unread for the next token.
        int n = in.peek();
        while (stays_in(next.next, n)) {
            text += static_cast<char>(in.get());
            n = in.peek();
        }
        if (next.action == Step::MAY_END && ends_token(n))
            return finish(next.kind, std::move(text));
        // A token that may end would have done so above; here the input stops inside a string,
        // say, or after the e of 1e.
        if (n < 0)
            throw parse_error("");
        c = in.get();
        state = next.next;
    }
}

Statement TextParser::parse()
{
    Statement st;
    Token first = parse_token();
    if (!first.is_end())
        parse_statement(st, std::move(first), 0);
    return st;
}

// first is the keyword, already read by the caller. On return the closing ';' has been consumed,
// so the next token starts a sibling statement or closes the enclosing block.
void TextParser::parse_statement(Statement &st, Token &&first, unsigned depth)
{
    if (first.type != Token::IDENTIFIER)
        throw syntax_error(first.text);
    st.keyword = std::move(first.text);
    st.valid = true;
    st.source = source;
    // Taken before the arguments are read, as they may stand on later lines.
    st.line = in.get_line();

    Token token;
    while (true) {
        token = parse_token();
        if (token.type != Token::SPECIAL) {
            st.append_from_token(std::move(token));
        } else if (token.is_special(';')) {
            return;
        } else if (token.is_special('{')) {
            break;
        } else {
            // A '}' or the end of the input; the latter has empty text, which syntax_error words
            // as such.
            throw syntax_error(token.text);
        }
    }

    // depth is 0 for a top-level statement, so 256 nested blocks are accepted and the next '{'
    // throws before recursing further.
    if (depth >= max_nesting)
        throw syntax_error::too_deep(max_nesting);
    while (!(token = parse_token()).is_special('}')) {
        if (token.is_end())
            throw syntax_error(token.text);
        parse_statement(st.sub.emplace_back(), std::move(token), depth + 1);
    }

    // A block does not end the statement by itself: a { b; }; needs the last semicolon.
    token = parse_token();
    if (!token.is_special(';'))
        throw syntax_error(token.text);
}

} // namespace Qor::DataFile
