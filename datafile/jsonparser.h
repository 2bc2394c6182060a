#ifndef QOR_DATAFILE_JSONPARSER_H_
#define QOR_DATAFILE_JSONPARSER_H_

#include "datafile/parsermode.h"
#include "datafile/token.h"

#include <string>

namespace Qor::DataFile {

// Reads a JSON document as statements: each member of an object is a statement named by its
// key, each element of an array a statement named by the array's keyword and "[]"; a plain
// value is the statement's one argument, an array or object value its block. The document
// ends the input: only white space may follow its closing bracket.
class JsonParser : public ParserMode {
public:
    JsonParser(Input &in, const std::string &current_source);

    Statement parse() override;

    // The string's escapes decoded, the text checked as UTF-8.
    static std::string unescape(const std::string &text);

private:
    enum State { START, IN_ARRAY, IN_OBJECT, FINISHED };
    enum Mode { ELEMENT = 1, MEMBER = 2 };

    Token parse_token();
    // depth counts the blocks around the statement, as in the text form.
    Statement parse_value(const Token &first, Mode mode, const std::string &parent_keyword,
                          unsigned depth);
    // Reads the elements or members up to the closing bracket into st's block.
    void parse_block(Statement &st, char close, Mode mode, unsigned depth);
    void end_document();

    State state_ = START;
    bool after_first_ = false;
};

} // namespace Qor::DataFile

#endif
