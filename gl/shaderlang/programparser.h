/*
 * Declares the hand-written parser behind the shader dialect: a scanner that hands out tokens, a
 * set of preprocessor handlers, and parse methods that build ProgramSyntax nodes from those
 * tokens. The private methods pass little to one another; text position, line number, look-ahead,
 * current stage and known struct names are fields they share, so one object handles one parse at a
 * time. Both public overloads return a pointer into the object, and a caller that still needs the
 * tree must not parse again with the same parser.
 */
#ifndef QOR_GL_SHADERLANG_PROGRAMPARSER_H_
#define QOR_GL_SHADERLANG_PROGRAMPARSER_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/module.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/statement.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>

namespace Qor {
namespace IO {
class Base;
}

namespace GL {

// Reads one module text of the shader dialect into a syntax tree. Errors are std::runtime_error
// with the text "name:line: message"; the first error ends the parse.
class ProgramParser {
public:
    // Deeper syntax trees are refused: walks over the tree recurse once per level.
    static constexpr unsigned max_depth = 256;

    ProgramParser();
    ~ProgramParser();
    // module_ has a single owner, and a memberwise copy of cur_stage_ would still point at the
    // stage used by the source parser.
    ProgramParser(const ProgramParser &) = delete;
    ProgramParser &operator=(const ProgramParser &) = delete;

    // The module stays owned by the parser, until the next parse or the parser's end. index goes
    // into every statement's source.
    ProgramSyntax::Module *parse(const std::string &text, const std::string &name, unsigned index);
    // Reads the stream to its end first.
    ProgramSyntax::Module *parse(IO::Base &io, const std::string &name, unsigned index);

private:
    enum OperatorType {
        END = 0,
        BINARY = 1,
        // One prefix operator does not directly take another as its operand: "- -a" and "-++i" are
        // syntax errors, while "-(-a)" is accepted.
        PREFIX = 2,
        POSTFIX = 3,
    };

    enum Associativity {
        LEFT_TO_RIGHT = 0,
        RIGHT_TO_LEFT = 1,
    };

    struct Operator {
        // Three characters and the terminating null fit, so "<<=" is as long as an operator can
        // get.
        char token[4];
        unsigned precedence;
        OperatorType type;
        Associativity assoc;
    };

    // Counts one level of recursion, and refuses too many.
    class DepthGuard {
    public:
        explicit DepthGuard(ProgramParser &parser);
        ~DepthGuard();
        DepthGuard(const DepthGuard &) = delete;
        DepthGuard &operator=(const DepthGuard &) = delete;

    private:
        ProgramParser &parser_;
    };

    static const Operator operators[];

    void parse_source();

    void skip_comment_and_whitespace();
    std::string read_token();
    std::string read_identifier();
    std::string read_number();
    std::string read_operator();
    std::string peek_token(unsigned index = 0);
    std::string parse_token();
    void expect(const std::string &token);
    bool check(const std::string &token);
    std::string expect_type();
    std::string expect_identifier();

    void preprocess();
    void preprocess_version();
    void preprocess_pragma();
    void preprocess_pragma_qor();
    void preprocess_stage();

    static bool is_interface_qualifier(const std::string &token);
    static bool is_sampling_qualifier(const std::string &token);
    static bool is_interpolation_qualifier(const std::string &token);
    static bool is_precision_qualifier(const std::string &token);
    static bool is_qualifier(const std::string &token);
    static bool is_builtin_type(const std::string &token);
    // Not static like its neighbours, because the answer depends on the parse so far: a struct
    // name counts as a type once its declaration has been read.
    bool is_type(const std::string &token) const;
    static bool is_identifier(const std::string &token);

    template <typename T>
    ProgramSyntax::NodePtr<T> create_statement();

    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_global_declaration();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_import();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_precision();
    ProgramSyntax::NodePtr<ProgramSyntax::Layout> parse_layout();
    // The layout is parsed before it is known what it belongs to: "layout(triangles) in;" ends
    // after the qualifier, while "layout(location = 0) in vec3 position;" goes on to a variable.
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_interface_layout(
        const ProgramSyntax::NodePtr<ProgramSyntax::Layout> &layout);
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_struct_declaration();
    ProgramSyntax::NodePtr<ProgramSyntax::VariableDeclaration> parse_variable_declaration();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_interface_block();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_function_declaration();
    ProgramSyntax::NodePtr<ProgramSyntax::VariableDeclaration> parse_parameter();
    // A function body needs its braces, but the body of an if, else or loop may be one bare
    // statement, as in "if (x) y = 1;".
    void parse_block(ProgramSyntax::Block &block, bool require_braces);
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_statement();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_jump();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_expression_statement();
    // The keyword of an if or while and its parenthesised condition.
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> parse_condition(const std::string &keyword);
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_conditional();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_for();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_while();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_passthrough();
    ProgramSyntax::NodePtr<ProgramSyntax::Statement> parse_return();
    // The parse_expression family leaves the height of the tree it returns in
    // expression_height_.
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> parse_expression(unsigned limit = 0);
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> parse_operand(const Operator *oper);
    // left_height is handed in because parsing the right operand overwrites expression_height_.
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> parse_binary(
        const ProgramSyntax::NodePtr<ProgramSyntax::Expression> &left, unsigned left_height,
        const Operator &oper);
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> parse_function_call(const std::string &name);

    static const Operator *find_operator(const std::string &token, OperatorType excluded);
    // Needed beside DepthGuard: a chain such as a.b.c nests to the left and gains a tree level per
    // operator, even where parsing it takes no further recursion.
    void check_height(unsigned height);

    std::string format_error(const std::string &message) const;
    std::string format_syntax_error(const std::string &expected) const;
    [[noreturn]] void error(const std::string &message) const;
    [[noreturn]] void syntax_error(const std::string &expected) const;

    std::string source_;
    std::string source_name_;
    unsigned source_index_ = 0;
    // Lines count from 1. A syntax error carries the line of the token that did not fit, so a
    // forgotten ';' is reported where the next token stands.
    unsigned current_line_ = 1;
    std::size_t iter_ = 0;
    std::size_t source_end_ = 0;
    bool allow_preprocess_ = true;
    // Stage markers are accepted between global declarations only; inside a function body or a
    // half-read declaration they are an error.
    bool allow_stage_change_ = false;
    std::string last_token_;
    // Tokens read ahead but not yet consumed. An error can leave some behind, and they must not
    // leak into the next parse.
    std::deque<std::string> next_tokens_;
    std::unique_ptr<ProgramSyntax::Module> module_;
    ProgramSyntax::Stage *cur_stage_ = nullptr;
    // Holds for one text only: a struct declared in one parse is unknown in the next.
    std::set<std::string> declared_types_;
    unsigned depth_ = 0;
    unsigned expression_height_ = 0;
};

} // namespace GL
} // namespace Qor

#endif
