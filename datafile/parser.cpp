/*
 * Reads statements through an exchangeable mode object while this class keeps the input, the
 * source name and the state of failure. Control statements are carried out between ordinary ones
 * and may replace the mode or end the data, so the mode must be looked up afresh after each of
 * them. Once a step has thrown or "__end" was met, good_ stays false.
 */
#include "datafile/parser.h"

#include "core/type_mismatch.h"
#include "datafile/binaryparser.h"
#include "datafile/data_error.h"
#include "datafile/jsonparser.h"
#include "datafile/textparser.h"
#include "strings/formatter.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

namespace Qor::DataFile {

Parser::Parser(IO::Base &in, const std::string &source)
    : in_(in)
    , source_(source)
    , current_source_(source)
{
    // Looking without taking leaves the bracket for the JSON parser. Empty input gets the text
    // form.
    int first = in_.peek();
    if (first == '[' || first == '{')
        mode_ = std::make_unique<JsonParser>(in_, current_source_);
    else
        mode_ = std::make_unique<TextParser>(in_, current_source_);
}

Parser::~Parser() = default;

template <typename F>
auto Parser::guarded(F step)
{
    try {
        return step();
    } catch (...) {
        good_ = false;
        throw;
    }
}

Statement Parser::parse(bool raw)
{
    // Checked outside the try block, so that this misuse reaches the caller as std::logic_error
    // and not as a data_error.
    if (!good_)
        throw std::logic_error("Parser::parse() !good");
    try {
        return guarded([&] {
            while (true) {
                Statement st = mode_->parse();
                if (!Statement::is_control_keyword(st.keyword))
                    return st;
                st.control = true;
                process_control_statement(st);
                if (raw)
                    return st;
                // Set by "__end": the bytes behind it need not be statements and must not be
                // parsed.
                if (!good_)
                    return Statement();
            }
        });
    } catch (const data_error &) {
        // The last handler would otherwise wrap it again, with a second source and line.
        throw;
    } catch (const std::bad_alloc &) {
        // No fault of the data, and callers that catch it must see it.
        throw;
    } catch (const std::exception &e) {
        throw data_error(current_source_, in_.get_line(), e);
    }
}

const StatementInfo *Parser::peek(unsigned level)
{
    return guarded([&]() -> const StatementInfo * {
        while (good_) {
            const StatementInfo *info = mode_->peek(level);
            // Inside blocks there are no control statements.
            if (!info || level > 0 || !Statement::is_control_keyword(info->keyword))
                return info;
            // Takes the control statement just looked at, so that the next round sees what follows
            // it, perhaps in another mode.
            Statement st = mode_->parse();
            st.control = true;
            process_control_statement(st);
        }
        return nullptr;
    });
}

bool Parser::parse_and_load(unsigned level, Loader &loader, const LoaderAction &action)
{
    // Must come first: it carries out pending control statements, which may exchange mode_ before
    // the call below uses it.
    if (!peek(level))
        return false;
    return guarded([&] { return mode_->parse_and_load(level, loader, action); });
}

void Parser::process_control_statement(const Statement &st)
{
    if (st.keyword == "__bin") {
        mode_ = std::make_unique<BinaryParser>(in_, current_source_);
        // The binary data may begin on the next line.
        while (in_.peek() == '\n')
            in_.get();
    } else if (st.keyword == "__text") {
        mode_ = std::make_unique<TextParser>(in_, current_source_);
    } else if (st.keyword == "__z") {
        in_.set_decompress();
    } else if (st.keyword == "__src") {
        // Without an argument, void stands for the actual type in the error.
        if (st.args.empty())
            throw type_mismatch(typeid(std::string), typeid(void));
        const std::string &name = st.args[0].value.value<std::string>();
        // Built on source_, so names replace each other: "a" and then "b" give "t[b]".
        current_source_ = name.empty() ? source_ : format("%s[%s]", source_, name);
    } else if (st.keyword == "__end") {
        good_ = false;
    } else {
        mode_->process_control_statement(st);
    }
}

} // namespace Qor::DataFile
