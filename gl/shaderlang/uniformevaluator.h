#ifndef QOR_GL_SHADERLANG_UNIFORMEVALUATOR_H_
#define QOR_GL_SHADERLANG_UNIFORMEVALUATOR_H_

#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/programcompiler.h"

#include <array>

namespace Qor::GL {

// Reads a literal or a vector constructor of literals (vec3(1.0, 0.5, 0.0)) as typed values
// for a uniform.
class ProgramCompiler::UniformEvaluator : public ProgramSyntax::NodeVisitor {
public:
    static constexpr unsigned GL_FLOAT_TYPE = 5126;
    static constexpr unsigned GL_INT_TYPE = 5124;

    union Word {
        float f;
        int i;
    };

    using NodeVisitor::visit;

    void visit(ProgramSyntax::Literal &literal) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

    unsigned value_type = GL_FLOAT_TYPE;
    unsigned value_size = 0;
    // Literals beyond the sixteenth are not stored.
    std::array<Word, 16> values{};
    unsigned value_count = 0;
};

} // namespace Qor::GL

#endif
