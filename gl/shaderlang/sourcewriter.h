#ifndef QOR_GL_SHADERLANG_SOURCEWRITER_H_
#define QOR_GL_SHADERLANG_SOURCEWRITER_H_

#include "gl/shaderlang/programbuilder.h"

#include <string>
#include <vector>

namespace Qor::GL {

// Writes the GLSL source of one stage for a resolution: the declarations of the uniforms, blocks
// and stage interface, then main() with one statement per variable computed in the stage; the
// arrays of one size are computed together in one loop.
class ProgramBuilder::SourceWriter {
public:
    SourceWriter(const ProgramBuilder &builder, const VariableResolution &resolution,
                 bool uniform_blocks);

    std::string create_source(VariableScope stage);

    // "type name", with the stage letter before the name when prefix is not 0, and the array
    // size after it unless suppressed.
    std::string create_declaration(const ResolvedVariable &variable, char prefix = 0,
                                   bool no_suffix = false) const;
    // The struct of the variable's type.
    std::string create_type_declaration(const ResolvedVariable &variable) const;
    // A referenced variable as written in a stage: a stage input, its inlined expression or its
    // name, with the index or "[0]" for an array element.
    std::string create_expression(const ResolvedVariable &variable, VariableScope stage,
                                  const std::string &index) const;

private:
    // The value of a variable: its expression with the references written as in its stage and
    // the functions renamed.
    std::string value(const ResolvedVariable &variable, const std::string &index) const;
    std::string expand(const ResolvedVariable &variable, const std::string &index) const;
    std::string rename_functions(const std::string &text) const;
    char input_prefix(VariableScope stage) const;

    void write_header();
    void write_globals();
    void write_interface();
    void write_main();
    void write_statement(const ResolvedVariable &variable, unsigned flags);
    void close_batch();
    bool is_used_in_stage(const ResolvedVariable &variable) const;
    unsigned flags_of(const ResolvedVariable &variable) const;

    const ProgramBuilder *builder_;
    const VariableResolution *resolution_;
    bool uniform_blocks_;
    VariableScope stage_ = VERTEX;
    std::string source_;
    std::vector<const ResolvedVariable *> batch_;
};

} // namespace Qor::GL

#endif
