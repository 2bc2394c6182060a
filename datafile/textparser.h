#ifndef QOR_DATAFILE_TEXTPARSER_H_
#define QOR_DATAFILE_TEXTPARSER_H_

#include "datafile/parsermode.h"
#include "datafile/token.h"

namespace Qor::DataFile {

// The text syntax: "keyword args... ;" or "keyword args... { statements } ;", with // and /* */
// comments.
class TextParser : public ParserMode {
public:
    TextParser(Input &in, const std::string &source)
        : ParserMode(in, source)
    {}

    Statement parse() override;

    // The next token; the end of the input gives an empty SPECIAL token.
    Token parse_token();

private:
    // The first byte of the next token, or -1 at the end of the input.
    int skip_blanks_and_comments();
    // Reads a statement whose keyword may already have been read.
    void parse_statement(Statement &st, Token &&first, unsigned depth);
};

} // namespace Qor::DataFile

#endif
