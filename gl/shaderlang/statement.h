#ifndef QOR_GL_SHADERLANG_STATEMENT_H_
#define QOR_GL_SHADERLANG_STATEMENT_H_

#include "gl/shaderlang/node.h"

namespace Qor::GL::ProgramSyntax {

// A statement remembers where it was written, so that errors in the generated code can be traced
// back to the module text.
class Statement : public Node {
public:
    Statement *clone() const override = 0;

    // 0 for generated code and built-in declarations, else the n-th source of a compilation.
    int source = 0;
    unsigned line = 1;
};

} // namespace Qor::GL::ProgramSyntax

#endif
