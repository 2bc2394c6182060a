#ifndef QOR_DATAFILE_TOKEN_H_
#define QOR_DATAFILE_TOKEN_H_

#include <string>

namespace Qor::DataFile {

// A lexical unit of the text and JSON syntaxes.
struct Token {
    enum Type {
        INTEGER,    // the literal as written, sign and prefix included
        FLOAT,      // the literal as written
        STRING,     // the content with escapes decoded
        IDENTIFIER, // the identifier
        SPECIAL     // one punctuation character, or empty at the end of the input
    };

    int type = SPECIAL;
    std::string text;

    bool is_end() const { return type == SPECIAL && text.empty(); }
    bool is_special(char c) const { return type == SPECIAL && text.size() == 1 && text[0] == c; }
};

} // namespace Qor::DataFile

#endif
