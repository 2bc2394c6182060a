#ifndef QOR_DATAFILE_PARSER_H_
#define QOR_DATAFILE_PARSER_H_

#include "core/noncopyable.h"
#include "datafile/input.h"
#include "datafile/parsermode.h"
#include "datafile/statement.h"

#include <memory>
#include <string>

namespace Qor::DataFile {

class Loader;
class LoaderAction;
struct StatementInfo;

// Turns a byte stream into statements. The form (text syntax, binary, JSON) is chosen by the
// first byte and switched by the control statements "__bin" and "__text"; "__z" decompresses
// the rest of the stream, "__src" renames the source and "__end" ends the data.
class Parser : private NonCopyable {
public:
    Parser(IO::Base &in, const std::string &source);
    ~Parser();

    // Neither ended nor failed, and the input has bytes.
    explicit operator bool() const { return good_ && in_; }

    // The next statement, or the empty statement at the end. Control statements are processed
    // and, unless raw, not returned. Every error but std::bad_alloc is a data_error; after any,
    // the parser stays failed.
    Statement parse(bool raw = false);

    // The binary form's direct loading: the definition of the next statement at a nesting
    // level (null in the other forms), and reading that statement straight into an action.
    const StatementInfo *peek(unsigned level);
    bool parse_and_load(unsigned level, Loader &loader, const LoaderAction &action);

    // The name given at construction, and the one written into statements and errors.
    const std::string &get_source() const { return source_; }
    const std::string &get_current_source() const { return current_source_; }
    // 1 plus the line breaks read so far; in the binary form, the bytes of value 10.
    std::uint32_t get_line() const { return in_.get_line(); }

private:
    void process_control_statement(const Statement &st);
    // Runs a reading step; any error leaves the parser failed.
    template <typename F>
    auto guarded(F step);

    Input in_;
    std::string source_;
    std::string current_source_;
    bool good_ = true;
    std::unique_ptr<ParserMode> mode_;
};

} // namespace Qor::DataFile

#endif
