#ifndef QOR_DATAFILE_STATEMENT_H_
#define QOR_DATAFILE_STATEMENT_H_

#include "datafile/token.h"
#include "datafile/value.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Qor::DataFile {

// A keyword with typed arguments and an optional block of sub-statements, as read from a data
// file in any of its forms. The default value (not valid) marks the end of the statements.
struct Statement {
    std::string keyword;
    std::vector<Value> args;
    bool valid = false;
    // The keyword begins with "__".
    bool control = false;
    std::string source;
    // Line of the keyword in a text source, from 1; 0 when unknown.
    std::uint32_t line = 0;
    std::list<Statement> sub;

    Statement() = default;
    explicit Statement(const std::string &kw);

    // "source:line", or the bare source when the line is unknown.
    std::string get_location() const;
    // The letters of the arguments in order.
    std::string get_signature() const;

    // Appends the argument a token stands for; a SPECIAL token throws std::invalid_argument.
    void append_from_token(const Token &token);
    void append_from_token(Token &&token);

    static bool is_control_keyword(const std::string &kw) { return kw.starts_with("__"); }
};

} // namespace Qor::DataFile

#endif
