/*
 * Turns shader source text into a tree of statements and expressions, grouped by shader stage,
 * with a recursive-descent parser. parse() stores the text and parse_source() loops over the
 * global declarations, while the parsing methods pull tokens through peek_token() and
 * parse_token(), which scan the text on demand. Preprocessor directives run inside read_token(),
 * so fetching a token can switch the current stage or set its version. Expressions are parsed by
 * operator precedence from a static table. Scan position, lookahead queue, line number, current
 * stage and nesting depth are members that the methods share.
 */
#include "gl/shaderlang/programparser.h"

#include "gl/shaderlang/assignment.h"
#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/conditional.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/import.h"
#include "gl/shaderlang/interfaceblock.h"
#include "gl/shaderlang/interfacelayout.h"
#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/jump.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/memberaccess.h"
#include "gl/shaderlang/parenthesizedexpression.h"
#include "gl/shaderlang/passthrough.h"
#include "gl/shaderlang/precision.h"
#include "gl/shaderlang/return.h"
#include "gl/shaderlang/structdeclaration.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "io/base.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"
#include "strings/regex.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// The underscore counts as a letter, so names may start with it. The plain ranges here and below
// do not depend on the locale and accept negative char values.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_one_of(const std::string &token, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), token) != words.end();
}

constexpr std::string_view legacy_marker = "//////";

// Turns every line "//////name" into "#pragma QOR stage(name)". A marker inside the name is
// rewritten too, so further markers on a line nest inside the parentheses; the line count stays
// the same.
std::string rewrite_legacy_markers(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack a newline; find() then gives npos and min() turns that into the
        // end of the text.
        std::size_t line_end = std::min(text.find('\n', pos), text.size());
        std::string_view line(text.data() + pos, line_end - pos);
        std::size_t open = 0;
        for (std::size_t marker; (marker = line.find(legacy_marker)) != line.npos; ++open) {
            result.append(line.substr(0, marker));
            result += "#pragma QOR stage(";
            // Searching goes on behind the marker, so each round shortens the line and the loop
            // ends. open counts the parentheses still to be closed.
            line.remove_prefix(marker + legacy_marker.size());
        }
        result.append(line);
        result.append(open, ')');
        pos = line_end;
        if (pos < text.size())
            result += text[pos++];
    }
    return result;
}

} // namespace

// Columns are token, precedence, kind and associativity; a lower precedence number binds tighter.
// Row order matters for tokens listed more than once: find_operator() returns the first row whose
// kind is not excluded, so prefix "-" must stay above binary "-". parse_binary() also relies on
// the assignments, and only them, having precedence 16.
const ProgramParser::Operator ProgramParser::operators[] = {
    {"[", 2, BINARY, LEFT_TO_RIGHT},
    {"(", 2, BINARY, LEFT_TO_RIGHT},
    {".", 2, BINARY, LEFT_TO_RIGHT},
    {"++", 2, POSTFIX, LEFT_TO_RIGHT},
    {"--", 2, POSTFIX, LEFT_TO_RIGHT},
    {"++", 3, PREFIX, RIGHT_TO_LEFT},
    {"--", 3, PREFIX, RIGHT_TO_LEFT},
    {"+", 3, PREFIX, RIGHT_TO_LEFT},
    {"-", 3, PREFIX, RIGHT_TO_LEFT},
    {"~", 3, PREFIX, RIGHT_TO_LEFT},
    {"!", 3, PREFIX, RIGHT_TO_LEFT},
    {"*", 4, BINARY, LEFT_TO_RIGHT},
    {"/", 4, BINARY, LEFT_TO_RIGHT},
    {"%", 4, BINARY, LEFT_TO_RIGHT},
    {"+", 5, BINARY, LEFT_TO_RIGHT},
    {"-", 5, BINARY, LEFT_TO_RIGHT},
    {"<<", 6, BINARY, LEFT_TO_RIGHT},
    {">>", 6, BINARY, LEFT_TO_RIGHT},
    {"<", 7, BINARY, LEFT_TO_RIGHT},
    {">", 7, BINARY, LEFT_TO_RIGHT},
    {"<=", 7, BINARY, LEFT_TO_RIGHT},
    {">=", 7, BINARY, LEFT_TO_RIGHT},
    {"==", 8, BINARY, LEFT_TO_RIGHT},
    {"!=", 8, BINARY, LEFT_TO_RIGHT},
    {"&", 9, BINARY, LEFT_TO_RIGHT},
    {"^", 10, BINARY, LEFT_TO_RIGHT},
    {"|", 11, BINARY, LEFT_TO_RIGHT},
    {"&&", 12, BINARY, LEFT_TO_RIGHT},
    {"^^", 13, BINARY, LEFT_TO_RIGHT},
    {"||", 14, BINARY, LEFT_TO_RIGHT},
    {"?", 15, BINARY, RIGHT_TO_LEFT},
    {":", 15, BINARY, RIGHT_TO_LEFT},
    {"=", 16, BINARY, RIGHT_TO_LEFT},
    {"+=", 16, BINARY, RIGHT_TO_LEFT},
    {"-=", 16, BINARY, RIGHT_TO_LEFT},
    {"*=", 16, BINARY, RIGHT_TO_LEFT},
    {"/=", 16, BINARY, RIGHT_TO_LEFT},
    {"%=", 16, BINARY, RIGHT_TO_LEFT},
    {"<<=", 16, BINARY, RIGHT_TO_LEFT},
    {">>=", 16, BINARY, RIGHT_TO_LEFT},
    {"&=", 16, BINARY, RIGHT_TO_LEFT},
    {"^=", 16, BINARY, RIGHT_TO_LEFT},
    {"|=", 16, BINARY, RIGHT_TO_LEFT},
    {",", 17, BINARY, LEFT_TO_RIGHT},
    {"", 18, END, LEFT_TO_RIGHT},
};

// Counts one level of recursion for as long as the guard lives. Statements and expressions share
// the counter, so the limit applies to their combined nesting.
ProgramParser::DepthGuard::DepthGuard(ProgramParser &parser)
    : parser_(parser)
{
    if (++parser_.depth_ > max_depth) {
        // The destructor does not run when a constructor throws, so the increment has to be undone
        // here before error() throws.
        --parser_.depth_;
        parser_.error(format("Nesting deeper than %d levels", max_depth));
    }
}

ProgramParser::DepthGuard::~DepthGuard()
{
    --parser_.depth_;
}

ProgramParser::ProgramParser() = default;

ProgramParser::~ProgramParser() = default;

// The parser keeps ownership of the returned module, which is valid until the next parse replaces
// it. index is stamped on the statements as their source number.
Module *ProgramParser::parse(const std::string &text, const std::string &name, unsigned index)
{
    source_ = text;
    source_name_ = name;
    source_index_ = index;
    parse_source();
    return module_.get();
}

Module *ProgramParser::parse(IO::Base &io, const std::string &name, unsigned index)
{
    std::string text;
    char buffer[4096];
    // A stream may deliver nothing without ever reporting its end.
    while (!io.eof()) {
        unsigned count = io.read(buffer, sizeof(buffer));
        if (count == 0)
            break;
        // Appending by count keeps zero bytes, and a short read adds just the bytes delivered.
        text.append(buffer, count);
    }
    return parse(text, name, index);
}

void ProgramParser::parse_source()
{
    // This has to come before any scanning, because skip_comment_and_whitespace() would take a
    // "//////" line for an ordinary comment and drop it.
    source_ = rewrite_legacy_markers(source_);

    module_.reset();
    module_ = std::make_unique<Module>();
    // Declarations go to the shared section until the first stage directive moves this pointer.
    cur_stage_ = &module_->shared;

    current_line_ = 1;
    allow_preprocess_ = true;
    allow_stage_change_ = false;
    iter_ = 0;
    source_end_ = source_.size();
    last_token_.clear();
    next_tokens_.clear();
    // Struct names from an earlier source must not count as types in this one.
    declared_types_.clear();
    depth_ = 0;

    // The current stage is looked up after the declaration has been parsed. Peeking at the
    // declaration's first token runs a stage directive standing before it, so the statement lands
    // in the new stage.
    while (NodePtr<Statement> statement = parse_global_declaration())
        cur_stage_->content.body.push_back(statement);
}

// Stops at the first character that belongs to a token, or at source_end_, which is the end of the
// line while a directive is being read. A newline passed here raises the line count and lets a
// following '#' start a directive.
void ProgramParser::skip_comment_and_whitespace()
{
    while (iter_ < source_end_) {
        char c = source_[iter_];
        if (is_white_space(c)) {
            if (c == '\n') {
                ++current_line_;
                allow_preprocess_ = true;
            }
            ++iter_;
        } else if (c != '/') {
            return;
        } else if (iter_ + 1 >= source_end_) {
            ++iter_;
        } else if (source_[iter_ + 1] == '/') {
            // Stops on the newline rather than behind it, so that the white space branch counts
            // the line.
            iter_ = std::min(source_.find('\n', iter_), source_end_);
        } else if (source_[iter_ + 1] == '*') {
            iter_ += 2;
            while (iter_ < source_end_ && source_.compare(iter_, 2, "*/") != 0) {
                if (source_[iter_] == '\n') {
                    ++current_line_;
                    allow_preprocess_ = false;
                }
                ++iter_;
            }
            // An unterminated comment would otherwise push the position past the end.
            iter_ = std::min(iter_ + 2, source_end_);
        } else {
            return;
        }
    }
}

// Returns an empty string at the end of the range, which callers test for. Directives are carried
// out on the way and are never returned as tokens.
std::string ProgramParser::read_token()
{
    while (true) {
        skip_comment_and_whitespace();
        if (iter_ >= source_end_)
            return {};

        char c = source_[iter_];
        if (allow_preprocess_ && c == '#') {
            // Cleared first because preprocess() fetches the '#' itself through read_token(); with
            // the flag still set that call would start the directive again without end.
            allow_preprocess_ = false;
            // Tokens peeked before the directive must not be consumed by its parser. The second
            // swap puts them back and leaves what the directive peeked in the local queue, where
            // it is dropped.
            std::deque<std::string> set_aside;
            set_aside.swap(next_tokens_);
            preprocess();
            next_tokens_.swap(set_aside);
            continue;
        }

        if (is_letter(c))
            return read_identifier();
        if (is_digit(c))
            return read_number();
        return read_operator();
    }
}

std::string ProgramParser::read_identifier()
{
    std::size_t start = iter_;
    while (iter_ < source_end_ && (is_letter(source_[iter_]) || is_digit(source_[iter_])))
        ++iter_;
    return source_.substr(start, iter_ - start);
}

// Collects characters without checking the number's form. A sign in front is not part of it but a
// prefix operator, and a letter other than e or E ends it.
std::string ProgramParser::read_number()
{
    std::size_t start = iter_;
    while (iter_ < source_end_) {
        char c = source_[iter_];
        if (is_digit(c) || c == '.') {
            ++iter_;
        } else if (c == 'e' || c == 'E') {
            ++iter_;
            // Only the exponent takes a sign: 1e-3+1.0 is a sum.
            if (iter_ < source_end_ && (source_[iter_] == '+' || source_[iter_] == '-'))
                ++iter_;
        } else {
            break;
        }
    }
    return source_.substr(start, iter_ - start);
}

// Takes the longest operator of up to three characters, growing it while some table row starts
// with the longer text. "a+++b" gives "++" and then "+", and "<<=" grows through "<" and "<<". A
// character outside the table, such as ';', becomes a token of its own.
std::string ProgramParser::read_operator()
{
    std::string token(1, source_[iter_++]);
    for (unsigned i = 0; i < 2 && iter_ < source_end_; ++i) {
        char next = source_[iter_];
        auto continues = [&](const Operator &oper) {
            return oper.type != END && std::memcmp(oper.token, token.data(), token.size()) == 0 &&
                   oper.token[token.size()] == next;
        };
        // A zero byte in the source would equal the terminator of a shorter table entry and be
        // taken as part of the operator.
        if (next == '\0' || std::none_of(std::begin(operators), std::end(operators), continues))
            break;
        token += next;
        ++iter_;
    }
    return token;
}

// Index 0 is the next token. Looking ahead also advances the scan position and current_line_, and
// runs directives on the way, so callers should look no further than the declaration they are in.
std::string ProgramParser::peek_token(unsigned index)
{
    while (next_tokens_.size() <= index)
        next_tokens_.push_back(read_token());
    // Peeking records the token too, so a syntax error raised after a peek names the token that
    // was looked at.
    last_token_ = next_tokens_[index];
    return last_token_;
}

std::string ProgramParser::parse_token()
{
    if (next_tokens_.empty()) {
        last_token_ = read_token();
    } else {
        last_token_ = std::move(next_tokens_.front());
        next_tokens_.pop_front();
    }
    return last_token_;
}

// Consumes the token even on a mismatch, which leaves the offending token in last_token_ for the
// message.
void ProgramParser::expect(const std::string &token)
{
    if (parse_token() != token)
        syntax_error("'" + token + "'");
}

// Consumes the token only on a match, so on false the caller can go on to parse it as something
// else.
bool ProgramParser::check(const std::string &token)
{
    if (peek_token() != token)
        return false;
    parse_token();
    return true;
}

std::string ProgramParser::expect_type()
{
    std::string token = parse_token();
    if (!is_type(token))
        syntax_error("a type");
    return token;
}

std::string ProgramParser::expect_identifier()
{
    std::string token = parse_token();
    if (!is_identifier(token))
        syntax_error("an identifier");
    return token;
}

void ProgramParser::preprocess()
{
    expect("#");
    // Makes the end of the line look like the end of the source. Directive code then sees an empty
    // token there and cannot read into the next line.
    source_end_ = std::min(source_.find('\n', iter_), source_.size());

    // An empty word is a lone '#', which is accepted and does nothing.
    std::string word = peek_token();
    if (word == "pragma")
        preprocess_pragma();
    else if (word == "version")
        preprocess_version();
    else if (is_one_of(word, {"define", "undef", "if", "ifdef", "ifndef", "else", "elif", "endif",
                              "error", "extension", "line"}))
        error(format("Unsupported preprocessor directive '%s'", word));
    else if (!word.empty())
        syntax_error("a preprocessor directive");

    iter_ = source_end_;
    source_end_ = source_.size();
}

void ProgramParser::preprocess_version()
{
    expect("version");
    // The last two digits are the minor part: 330 gives 330 / 100 = 3 and 330 % 100 = 30. The
    // version belongs to the current stage, or to the shared section before any stage directive.
    unsigned number = lexical_cast<unsigned>(parse_token());
    cur_stage_->required_version = Version(number / 100, number % 100);
    // Nothing may follow the number, so "#version 330 core" is rejected.
    if (!parse_token().empty())
        syntax_error("end of line");
}

void ProgramParser::preprocess_pragma()
{
    expect("pragma");
    if (parse_token() == "QOR")
        preprocess_pragma_qor();
}

void ProgramParser::preprocess_pragma_qor()
{
    std::string word = peek_token();
    if (word != "stage")
        error(format("Unrecognized QOR pragma '%s'", word));
    preprocess_stage();
    if (!parse_token().empty())
        syntax_error("end of line");
}

void ProgramParser::preprocess_stage()
{
    // The flag is set just while the first token of a global declaration is fetched, so a stage
    // cannot change in the middle of a declaration or function body.
    if (!allow_stage_change_)
        error("Changing stage not allowed here");

    expect("stage");
    expect("(");
    std::string word = expect_identifier();
    StageType type;
    if (word == "vertex")
        type = VERTEX;
    else if (word == "geometry")
        type = GEOMETRY;
    else if (word == "fragment")
        type = FRAGMENT;
    else
        syntax_error("stage identifier");
    expect(")");

    // Stages have to appear in ascending order of their enum values. The test is >=, so repeating
    // the current stage is an error as well.
    if (cur_stage_->type >= type)
        error(format("Stage '%s' not allowed here", word));

    // cur_stage_ and previous point at elements of this container, so it must not move them when
    // it grows.
    Stage &stage = module_->stages.emplace_back(type);
    // The first stage gets no link, since the shared section is not a pipeline stage.
    if (cur_stage_ != &module_->shared)
        stage.previous = cur_stage_;
    cur_stage_ = &stage;
}

// "inout" is missing here because it is valid for function parameters only; parse_parameter()
// handles it.
bool ProgramParser::is_interface_qualifier(const std::string &token)
{
    return is_one_of(token, {"uniform", "in", "out"});
}

bool ProgramParser::is_sampling_qualifier(const std::string &token)
{
    return is_one_of(token, {"centroid", "sample"});
}

bool ProgramParser::is_interpolation_qualifier(const std::string &token)
{
    return is_one_of(token, {"smooth", "flat", "noperspective"});
}

bool ProgramParser::is_precision_qualifier(const std::string &token)
{
    return is_one_of(token, {"highp", "mediump", "lowp"});
}

bool ProgramParser::is_qualifier(const std::string &token)
{
    return token == "const" || is_interface_qualifier(token) || is_sampling_qualifier(token) ||
           is_interpolation_qualifier(token) || is_precision_qualifier(token);
}

bool ProgramParser::is_builtin_type(const std::string &token)
{
    // Built once and anchored at both ends, so the whole token has to match: "ivec3", "mat4x3" and
    // "sampler2DArrayShadow" pass, "vec3x" does not.
    static const Regex builtin_type(
        "^(void|float|int|bool|[ib]?vec[234]|mat[234](x[234])?|sampler((1D|2D|Cube)(Array)?(Shadow)?|3D))$");
    return !builtin_type.match(token).empty();
}

bool ProgramParser::is_type(const std::string &token) const
{
    return is_builtin_type(token) || declared_types_.count(token);
}

// Tests the form only, so keywords and type names pass too. parse_operand() depends on that to
// read the "vec3" of "vec3(1.0)" as a name.
bool ProgramParser::is_identifier(const std::string &token)
{
    static const Regex identifier("^[a-zA-Z_][a-zA-Z0-9_]*$");
    return !identifier.match(token).empty();
}

// The recorded line is that of the last token fetched, peeked ones included. Create the node
// before reading on, or it gets a later line.
template <typename T>
NodePtr<T> ProgramParser::create_statement()
{
    NodePtr<T> statement(new T);
    statement->source = static_cast<int>(source_index_);
    statement->line = current_line_;
    return statement;
}

NodePtr<Statement> ProgramParser::parse_global_declaration()
{
    // Must enclose just this peek: it is the one place where a stage directive may be met.
    allow_stage_change_ = true;
    std::string token = peek_token();
    allow_stage_change_ = false;

    if (token == "import")
        return parse_import();
    if (token == "precision")
        return parse_precision();
    if (token == "layout") {
        NodePtr<Layout> layout = parse_layout();
        // "layout(...) in;" sets defaults for the interface as a whole, while anything else after
        // the layout is read as a variable.
        if (is_interface_qualifier(peek_token()) && peek_token(1) == ";")
            return parse_interface_layout(layout);
        NodePtr<VariableDeclaration> variable = parse_variable_declaration();
        variable->layout = layout;
        return variable;
    }
    if (token == "struct")
        return parse_struct_declaration();
    if (is_interface_qualifier(token)) {
        // A type or a further qualifier after the first means a variable, as in "uniform mat4 m;".
        // Another name, as in "uniform Transform {", opens a block.
        std::string next = peek_token(1);
        if (is_type(next) || is_qualifier(next))
            return parse_variable_declaration();
        return parse_interface_block();
    }
    if (is_qualifier(token))
        return parse_variable_declaration();
    if (is_type(token)) {
        // Type and name take one token each, so the third token tells "float f(" from "float f;"
        // or "float f =".
        if (peek_token(2) == "(")
            return parse_function_declaration();
        return parse_variable_declaration();
    }
    // End of the source; the null result ends the loop in parse_source().
    if (token.empty())
        return nullptr;
    syntax_error("a global declaration");
}

NodePtr<Statement> ProgramParser::parse_import()
{
    // Fails as soon as a stage directive has been seen.
    if (cur_stage_ != &module_->shared)
        error("Imports are only allowed in the shared section");

    NodePtr<Import> import = create_statement<Import>();
    expect("import");
    import->module = expect_identifier();
    expect(";");
    return import;
}

NodePtr<Statement> ProgramParser::parse_precision()
{
    NodePtr<Precision> precision = create_statement<Precision>();
    expect("precision");
    precision->precision = parse_token();
    if (!is_precision_qualifier(precision->precision))
        syntax_error("a precision qualifier");
    precision->type = parse_token();
    if (!is_builtin_type(precision->type))
        syntax_error("a builtin type");
    expect(";");
    return precision;
}

// Needs at least one qualifier. Values are stored as the text of a single token, as in
// "location=1".
NodePtr<Layout> ProgramParser::parse_layout()
{
    NodePtr<Layout> layout(new Layout);
    expect("layout");
    expect("(");
    while (true) {
        Layout::Qualifier qualifier;
        qualifier.identifier = parse_token();
        // Catches both the empty list "layout()" and a trailing comma as in "layout(a,)".
        if (qualifier.identifier == ")")
            syntax_error("a layout qualifier name");
        if (check("="))
            qualifier.value = parse_token();
        layout->qualifiers.push_back(std::move(qualifier));
        if (check(")"))
            return layout;
        expect(",");
    }
}

// The caller has already peeked at the interface word and the semicolon, so the word is taken
// without another check.
NodePtr<Statement> ProgramParser::parse_interface_layout(const NodePtr<Layout> &layout)
{
    NodePtr<InterfaceLayout> statement = create_statement<InterfaceLayout>();
    statement->interface = parse_token();
    statement->layout.qualifiers = layout->qualifiers;
    expect(";");
    return statement;
}

NodePtr<Statement> ProgramParser::parse_struct_declaration()
{
    NodePtr<StructDeclaration> strct = create_statement<StructDeclaration>();
    expect("struct");
    strct->name = expect_identifier();
    parse_block(strct->members, true);
    expect(";");
    // The name becomes a type only after the closing semicolon, so a struct cannot have a member
    // of its own type.
    declared_types_.insert(strct->name);
    return strct;
}

// Reads exactly one name; a comma after it is an error. Qualifiers may come in any order, and a
// later one of the same kind replaces the earlier.
NodePtr<VariableDeclaration> ProgramParser::parse_variable_declaration()
{
    NodePtr<VariableDeclaration> variable = create_statement<VariableDeclaration>();
    while (is_qualifier(peek_token())) {
        std::string qualifier = parse_token();
        if (is_interface_qualifier(qualifier))
            variable->interface = qualifier;
        else if (is_sampling_qualifier(qualifier))
            variable->sampling = qualifier;
        else if (is_interpolation_qualifier(qualifier))
            variable->interpolation = qualifier;
        else if (is_precision_qualifier(qualifier))
            variable->precision = qualifier;
        else
            variable->constant = true;
    }
    variable->type = expect_type();
    variable->name = expect_identifier();
    if (check("[")) {
        // "[]" leaves array set without an array_size, which marks an array of unspecified size.
        variable->array = true;
        if (!check("]")) {
            variable->array_size = parse_expression();
            expect("]");
        }
    }
    if (check("="))
        variable->init_expression = parse_expression();
    expect(";");
    return variable;
}

NodePtr<Statement> ProgramParser::parse_interface_block()
{
    NodePtr<InterfaceBlock> iface = create_statement<InterfaceBlock>();
    iface->interface = parse_token();
    if (!is_interface_qualifier(iface->interface))
        syntax_error("an interface qualifier");
    iface->name = expect_identifier();
    parse_block(iface->members, true);
    // Without an instance name the semicolon follows the block directly. An instance array takes
    // empty brackets only.
    if (!check(";")) {
        iface->instance_name = expect_identifier();
        if (check("[")) {
            expect("]");
            iface->array = true;
        }
        expect(";");
    }
    return iface;
}

NodePtr<Statement> ProgramParser::parse_function_declaration()
{
    NodePtr<FunctionDeclaration> function = create_statement<FunctionDeclaration>();
    function->return_type = expect_type();
    function->name = expect_identifier();
    expect("(");
    while (!check(")")) {
        // Demanded before every parameter but the first; a trailing comma then fails in
        // parse_parameter() because ")" is no type.
        if (!function->parameters.empty())
            expect(",");
        function->parameters.push_back(parse_parameter());
    }

    if (peek_token() == "{") {
        parse_block(function->body, true);
        // A function with a body is its own definition; a prototype leaves the field as the
        // constructor set it.
        function->definition = function.get();
    } else if (!check(";")) {
        parse_token();
        syntax_error("'{' or ';'");
    }
    return function;
}

// Takes at most one direction qualifier and requires a name, so "float f(float);" is rejected.
NodePtr<VariableDeclaration> ProgramParser::parse_parameter()
{
    NodePtr<VariableDeclaration> parameter(new VariableDeclaration);
    if (is_one_of(peek_token(), {"in", "out", "inout"}))
        parameter->interface = parse_token();
    parameter->type = expect_type();
    parameter->name = expect_identifier();
    return parameter;
}

// With require_braces false a single statement without braces is accepted too, as after "if" or
// "for".
void ProgramParser::parse_block(Block &block, bool require_braces)
{
    if (require_braces || peek_token() == "{") {
        expect("{");
        // A missing "}" cannot loop forever, since parse_statement() fails on the empty token at
        // the end of the source.
        while (!check("}"))
            block.body.push_back(parse_statement());
        // Optional braces around exactly one statement are dropped. An empty body keeps them, as
        // it has no statement to stand in its place.
        block.use_braces = require_braces || block.body.size() != 1;
    } else {
        block.body.push_back(parse_statement());
        block.use_braces = false;
    }
}

NodePtr<Statement> ProgramParser::parse_statement()
{
    DepthGuard guard(*this);
    std::string token = peek_token();
    if (token == "if")
        return parse_conditional();
    if (token == "for")
        return parse_for();
    if (token == "while")
        return parse_while();
    if (token == "passthrough")
        return parse_passthrough();
    if (token == "return")
        return parse_return();
    if (is_one_of(token, {"break", "continue", "discard"}))
        return parse_jump();
    // A type name opens a declaration here, so a statement cannot begin with a constructor call
    // such as "vec3(1.0)".
    if (is_qualifier(token) || is_type(token))
        return parse_variable_declaration();
    if (token.empty())
        syntax_error("a statement");
    return parse_expression_statement();
}

NodePtr<Statement> ProgramParser::parse_jump()
{
    NodePtr<Jump> jump = create_statement<Jump>();
    jump->keyword = parse_token();
    expect(";");
    return jump;
}

NodePtr<Statement> ProgramParser::parse_expression_statement()
{
    NodePtr<ExpressionStatement> statement = create_statement<ExpressionStatement>();
    statement->expression = parse_expression();
    expect(";");
    return statement;
}

NodePtr<Expression> ProgramParser::parse_condition(const std::string &keyword)
{
    expect(keyword);
    expect("(");
    NodePtr<Expression> condition = parse_expression();
    expect(")");
    return condition;
}

NodePtr<Statement> ProgramParser::parse_conditional()
{
    NodePtr<Conditional> conditional = create_statement<Conditional>();
    conditional->condition = parse_condition("if");
    parse_block(conditional->body, false);
    // A nested "if" gets here first and takes the "else", which therefore belongs to the nearest
    // "if". "else if" needs no code of its own: the second "if" is the single statement of the
    // else block.
    if (check("else"))
        parse_block(conditional->else_body, false);
    return conditional;
}

NodePtr<Statement> ProgramParser::parse_for()
{
    NodePtr<Iteration> iteration = create_statement<Iteration>();
    expect("for");
    expect("(");
    if (is_type(peek_token())) {
        // parse_statement() consumes the semicolon of the declaration itself, so only the other
        // branch expects one.
        iteration->init_statement = parse_statement();
    } else {
        if (peek_token() != ";") {
            NodePtr<ExpressionStatement> init(new ExpressionStatement);
            init->expression = parse_expression();
            iteration->init_statement = init;
        }
        expect(";");
    }
    // Condition and loop expression may both be left out, as in "for (;;)".
    if (peek_token() != ";")
        iteration->condition = parse_expression();
    expect(";");
    if (peek_token() != ")")
        iteration->loop_expression = parse_expression();
    expect(")");
    parse_block(iteration->body, false);
    return iteration;
}

NodePtr<Statement> ProgramParser::parse_while()
{
    NodePtr<Iteration> iteration = create_statement<Iteration>();
    iteration->condition = parse_condition("while");
    parse_block(iteration->body, false);
    return iteration;
}

NodePtr<Statement> ProgramParser::parse_passthrough()
{
    NodePtr<Passthrough> passthrough = create_statement<Passthrough>();
    expect("passthrough");
    // Geometry shader inputs are arrays with one element per vertex, so the statement has to say
    // which element to pass on.
    if (cur_stage_->type == GEOMETRY) {
        expect("[");
        passthrough->subscript = parse_expression();
        expect("]");
    }
    expect(";");
    return passthrough;
}

NodePtr<Statement> ProgramParser::parse_return()
{
    NodePtr<Return> ret = create_statement<Return>();
    expect("return");
    if (peek_token() != ";")
        ret->expression = parse_expression();
    expect(";");
    return ret;
}

// Parses operators that bind tighter than limit, with 0 meaning no limit, and leaves the ending
// token for the caller. In "a+b*c" the right side of "+" is parsed with limit 5: "*" has 4 and is
// taken in. In "a*b+c" the right side of "*" has limit 4, so "+" with 5 ends it. The height of the
// returned tree is passed back in expression_height_.
NodePtr<Expression> ProgramParser::parse_expression(unsigned limit)
{
    DepthGuard guard(*this);
    NodePtr<Expression> result;
    unsigned height = 0;
    // A plain name just read, which a following "(" makes a function call.
    std::string name;
    while (true) {
        std::string token = peek_token();
        // With an operand in hand "-" can only be binary, so prefix rows are excluded. Without
        // one, postfix rows are excluded and the prefix row is found first.
        const Operator *oper = find_operator(token, result ? PREFIX : POSTFIX);
        // A comma ends an expression at any limit, so it separates arguments and is never parsed
        // as an operator.
        if (is_one_of(token, {";", ")", "]", ","}) || (oper && limit && oper->precedence >= limit)) {
            if (!result)
                syntax_error("an expression");
            // Set last because nested calls overwrite it; callers have to read it before parsing
            // anything else.
            expression_height_ = height;
            return result;
        }

        std::string read_name;
        if (!result) {
            result = parse_operand(oper);
            height = expression_height_;
            // Only a bare name qualifies. After "a.b" or "(f)" the name is empty again, so a "("
            // there is an error.
            if (auto *reference = dynamic_cast<VariableReference *>(result.get()))
                read_name = reference->name;
        } else if (token == "(") {
            if (name.empty())
                error("Syntax error before '(': function name must be an identifier");
            // The call node takes the place of the variable reference that was made for the name.
            result = parse_function_call(name);
            height = expression_height_;
        } else if (token == ".") {
            parse_token();
            NodePtr<MemberAccess> access(new MemberAccess);
            access->left = result;
            access->member = expect_identifier();
            result = access;
            ++height;
        } else if (!oper) {
            // Reached for two operands in a row as in "a b", for a prefix-only operator as in "a ~
            // b", and at the end of the source.
            syntax_error("an operator");
        } else if (oper->type == POSTFIX) {
            NodePtr<UnaryExpression> unary(new UnaryExpression);
            unary->oper = parse_token();
            unary->expression = result;
            unary->prefix = false;
            result = unary;
            ++height;
        } else {
            result = parse_binary(result, height, *oper);
            height = expression_height_;
        }
        // Chains such as "a+b+c" grow in this loop without recursion, so the depth guard does not
        // notice them, yet each operator adds a tree level: a has height 1, a+b 2, a+b+c 3. The
        // check keeps the tree shallow enough for code that recurses through it.
        check_height(height);
        name = read_name;
    }
}

NodePtr<Expression> ProgramParser::parse_operand(const Operator *oper)
{
    std::string token = peek_token();
    if (token == "(") {
        parse_token();
        NodePtr<ParenthesizedExpression> parens(new ParenthesizedExpression);
        parens->expression = parse_expression();
        expect(")");
        ++expression_height_;
        return parens;
    }
    // Has to come before the identifier test, which "true" and "false" would pass as well.
    if ((!token.empty() && is_digit(token[0])) || token == "true" || token == "false") {
        NodePtr<Literal> literal(new Literal);
        literal->token = parse_token();
        expression_height_ = 1;
        return literal;
    }
    if (is_identifier(token)) {
        NodePtr<VariableReference> reference(new VariableReference);
        reference->name = parse_token();
        expression_height_ = 1;
        return reference;
    }
    if (oper && oper->type == PREFIX) {
        NodePtr<UnaryExpression> unary(new UnaryExpression);
        unary->oper = parse_token();
        // Limit 3 stops the operand before any binary arithmetic: "-a*b" becomes (-a)*b, while
        // "-a.b" negates the member because "." has precedence 2.
        unary->expression = parse_expression(oper->precedence);
        ++expression_height_;
        return unary;
    }
    syntax_error("an expression");
}

NodePtr<Expression> ProgramParser::parse_binary(const NodePtr<Expression> &left,
                                                unsigned left_height, const Operator &oper)
{
    NodePtr<BinaryExpression> binary(oper.precedence == 16 ? new Assignment : new BinaryExpression);
    binary->left = left;
    binary->oper = parse_token();
    if (binary->oper == "[") {
        // The closing bracket ends the index, so no limit is needed and any operator may appear
        // inside.
        binary->right = parse_expression();
        expect("]");
        binary->after = "]";
    } else {
        // Adding 1 lets a right-associative operator accept its own precedence again. "a=b=c"
        // parses the right side with limit 17 and gives a=(b=c), while "a-b-c" uses limit 5 and
        // gives (a-b)-c. "a?b:c" becomes a "?" node whose right side is the ":" node of b and c.
        binary->right = parse_expression(oper.precedence + (oper.assoc == RIGHT_TO_LEFT ? 1 : 0));
    }
    // At this point expression_height_ still holds the height of the right side, so a+b gives
    // max(1, 1) + 1 = 2.
    expression_height_ = std::max(left_height, expression_height_) + 1;
    return binary;
}

NodePtr<Expression> ProgramParser::parse_function_call(const std::string &name)
{
    NodePtr<FunctionCall> call(new FunctionCall);
    call->name = name;
    // Calling a type name, built in or a struct declared earlier, constructs a value.
    call->constructor = is_type(name);
    expect("(");
    unsigned height = 1;
    if (!check(")")) {
        while (true) {
            call->arguments.push_back(parse_expression());
            // The call sits one level above its tallest argument: f(a+b) has height 3, and f()
            // stays at 1.
            height = std::max(height, expression_height_ + 1);
            if (check(")"))
                break;
            expect(",");
        }
    }
    expression_height_ = height;
    return call;
}

const ProgramParser::Operator *ProgramParser::find_operator(const std::string &token,
                                                            OperatorType excluded)
{
    for (const Operator &oper : operators) {
        if (oper.type == END)
            break;
        // The length is capped at 4 so that the comparison reads no more than four characters of
        // the table entry.
        if (oper.type != excluded && token == std::string_view(oper.token, strnlen(oper.token, 4)))
            return &oper;
    }
    return nullptr;
}

void ProgramParser::check_height(unsigned height)
{
    if (height > max_depth)
        error(format("Nesting deeper than %d levels", max_depth));
}

std::string ProgramParser::format_error(const std::string &message) const
{
    // The message is appended instead of being formatted, so a '%' in it, for example from a
    // quoted token, stays as it is.
    return format("%s:%d: ", source_name_, current_line_) + message;
}

std::string ProgramParser::format_syntax_error(const std::string &expected) const
{
    return format("Syntax error at '%s': expected %s", last_token_, expected);
}

// Never returns, and callers rely on it: preprocess_stage() would otherwise go on with an unset
// type. The partly built module stays in the parser until the next parse.
void ProgramParser::error(const std::string &message) const
{
    throw std::runtime_error(format_error(message));
}

void ProgramParser::syntax_error(const std::string &expected) const
{
    error(format_syntax_error(expected));
}

} // namespace Qor::GL
