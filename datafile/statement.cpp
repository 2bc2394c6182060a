/*
 * Turns tokens into typed arguments and describes a statement by its place and its argument
 * letters. Both append overloads go through value_of, which picks a letter and a Variant from the
 * token's type, and get_signature later joins those letters in argument order.
 */
#include "datafile/statement.h"

#include "datafile/symbol.h"
#include "strings/formatter.h"

#include <cmath>
#include <stdexcept>

namespace Qor::DataFile {

Statement::Statement(const std::string &kw)
    : keyword(kw)
    , valid(true)
    , control(is_control_keyword(kw))
{}

std::string Statement::get_location() const
{
    return line ? source + format(":%d", line) : source;
}

std::string Statement::get_signature() const
{
    std::string signature;
    signature.reserve(args.size());
    for (const Value &arg : args)
        signature += arg.signature;
    return signature;
}

namespace {

// The text is moved out of the token.
Value value_of(Token &token)
{
    switch (token.type) {
    case Token::INTEGER:
        // Base 0 reads the C prefixes: 0x hexadecimal, a leading zero octal.
        return {'i', Variant(lexical_cast<long>(token.text, Fmt().base(0)))};
    case Token::FLOAT: {
        const double value = finite_lexical_cast<double>(token.text);
        if (std::isfinite(static_cast<float>(value)))
            return {'f', Variant(value)};
        // Beyond float's range, as -3.4028236e38 is, the written text stays with the value; it can
        // be moved now that the number has been read from it.
        return {'f', Variant(value), Value::Text(std::move(token.text))};
    }
    case Token::STRING:
        return {'s', Variant(std::move(token.text))};
    case Token::IDENTIFIER:
        if (token.text == "true" || token.text == "false")
            return {'b', Variant(token.text == "true")};
        return {'e', Variant(Symbol(std::move(token.text)))};
    default:
        throw std::invalid_argument("Statement::append_from_token");
    }
}

} // namespace

void Statement::append_from_token(const Token &token)
{
    // value_of may move the text out, so a copy spares the caller's token.
    Token copy = token;
    args.push_back(value_of(copy));
}

void Statement::append_from_token(Token &&token)
{
    // Most statements have a few arguments: one allocation instead of several.
    if (args.empty())
        args.reserve(4);
    // A conversion that throws does so before push_back runs, so no argument is added.
    args.push_back(value_of(token));
}

} // namespace Qor::DataFile
