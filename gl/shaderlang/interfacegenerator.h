#ifndef QOR_GL_SHADERLANG_INTERFACEGENERATOR_H_
#define QOR_GL_SHADERLANG_INTERFACEGENERATOR_H_

#include "gl/shaderlang/blockmodifier.h"
#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/variabledeclaration.h"

#include <map>
#include <string>

namespace Qor::GL {

// Writes out the interface between a stage and the one before it: inputs the stage reads from
// the previous stage's outputs without declaring them, outputs declared inside functions, and
// the outputs and assignments that a passthrough statement stands for. Stages are generated in
// order, after their variables are resolved.
class ProgramCompiler::InterfaceGenerator : public ProgramCompiler::BlockModifier {
public:
    using BlockModifier::visit;

    static std::string get_out_prefix(ProgramSyntax::StageType type);

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::Passthrough &passthrough) override;

private:
    std::string change_prefix(const std::string &name, const std::string &prefix) const;
    bool generate_interface(ProgramSyntax::VariableDeclaration &model, const std::string &interface,
                            const std::string &name);
    ProgramSyntax::ExpressionStatement &insert_assignment(const std::string &name,
                                                          ProgramSyntax::Expression *expression);
    void visit_output(ProgramSyntax::VariableDeclaration &variable);
    void visit_input(ProgramSyntax::VariableDeclaration &variable);

    std::string in_prefix;
    std::string out_prefix;
    int scope_level = 0;
    std::map<std::string, ProgramSyntax::NodePtr<ProgramSyntax::VariableDeclaration>>
        pending_declarations;
};

} // namespace Qor::GL

#endif
