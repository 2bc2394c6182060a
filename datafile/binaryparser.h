#ifndef QOR_DATAFILE_BINARYPARSER_H_
#define QOR_DATAFILE_BINARYPARSER_H_

#include "datafile/binfloat.h"
#include "datafile/parsermode.h"
#include "datafile/statementinfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qor::DataFile {

class ArgumentStore;

// The binary form: statement kinds are defined once ("__kwd" id keyword signature), strings may
// be sent once into a table ("__str" id text), and each statement is then its id, its arguments
// and a count of sub-statements. Integers are big-endian groups of 7 bits with a continuation
// bit; floats have "__flt" bits of precision (32 at first).
//
// Direct loading reads a statement's arguments into an ArgumentStore and runs the loader's
// action on it, without building statements; each statement whose block is open for such a
// load is a level.
class BinaryParser : public ParserMode {
public:
    BinaryParser(Input &in, const std::string &source);

    Statement parse() override;
    void process_control_statement(const Statement &st) override;
    const StatementInfo *peek(unsigned level) override;
    bool parse_and_load(unsigned level, Loader &loader, const LoaderAction &action) override;

    // The encodings of the argument letters i, f, b, s and e (the symbol's name). The end of
    // the input inside a value is an error.
    long parse_int();
    double parse_float();
    bool parse_bool();
    std::string parse_string();
    std::string parse_symbol();

private:
    // Reads an integer; false when the input had ended before its first byte.
    bool read_int(long &value);
    // An id, string length or table number: a 32-bit value.
    int parse_int32();
    // A count of sub-statements: 0 or more.
    int parse_count();
    // Reads an id that begins a statement; false at the end of the input, which is an error
    // inside a block that still holds statements.
    bool read_id(int &id, bool inside_block);
    int next_byte();
    const StatementInfo &definition(int id) const;
    const std::string &table_entry(unsigned number) const;

    Statement parse_statement(unsigned depth);
    void read_arguments(Statement &st, const StatementInfo &info);
    void read_arguments(ArgumentStore &args);
    bool inside_open_level() const { return !levels_.empty() && levels_.back() > 0; }

    std::map<int, StatementInfo> definitions_;
    std::map<std::uint32_t, std::string> strings_;
    std::uint32_t float_precision_ = 32;
    BinFloat::Bits float_layout_{32};
    const StatementInfo *next_info_ = nullptr;
    // Statements not yet read of each level opened by a direct load, innermost last.
    std::vector<int> levels_;
};

} // namespace Qor::DataFile

#endif
