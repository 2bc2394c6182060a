#ifndef QOR_DATAFILE_PARSERMODE_H_
#define QOR_DATAFILE_PARSERMODE_H_

#include "core/noncopyable.h"
#include "datafile/input.h"
#include "datafile/statement.h"
#include "datafile/statementinfo.h"

#include <string>

namespace Qor::DataFile {

class Loader;
class LoaderAction;

// One form of a data file (text, binary, JSON) read from the parser's input.
class ParserMode : private NonCopyable {
public:
    // Blocks may nest this deep in every form; deeper input is an error, not a stack overflow.
    static constexpr unsigned max_nesting = 256;

    // source is the parser's current source name, so renaming applies to later statements.
    ParserMode(Input &in, const std::string &source)
        : in(in)
        , source(source)
    {}
    virtual ~ParserMode() = default;

    // The next statement, or the empty statement when there is none.
    virtual Statement parse() = 0;
    // A control statement the parser does not handle itself; ignored by default.
    virtual void process_control_statement(const Statement &) {}
    // The definition of the next statement at a nesting level, for direct loading; null when
    // the form has none.
    virtual const StatementInfo *peek(unsigned /*level*/) { return nullptr; }
    // Reads the next statement's arguments straight into an action; false when the form
    // cannot.
    virtual bool parse_and_load(unsigned /*level*/, Loader &, const LoaderAction &)
    {
        return false;
    }

protected:
    Input &in;
    const std::string &source;
};

} // namespace Qor::DataFile

#endif
