/*
 * Narrows the return type of clone() to Expression, so that a copied expression needs no cast.
 */
#ifndef QOR_GL_SHADERLANG_EXPRESSION_H_
#define QOR_GL_SHADERLANG_EXPRESSION_H_

#include "gl/shaderlang/node.h"

namespace Qor::GL::ProgramSyntax {

class Expression : public Node {
public:
    Expression *clone() const override = 0;
};

} // namespace Qor::GL::ProgramSyntax

#endif
