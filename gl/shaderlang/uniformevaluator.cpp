/*
 * Turns the initial value of a uniform into typed words by walking its expression. A vector
 * constructor sets type and size before its arguments are walked, and each literal then adds one
 * word in source order. Nothing is reset between visits, so each value needs a fresh evaluator.
 */
#include "gl/shaderlang/uniformevaluator.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/literal.h"
#include "strings/lexicalconverter.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::UniformEvaluator::visit(Literal &literal)
{
    const std::string &token = literal.token;
    const bool boolean = token == "true" || token == "false";
    const bool integer = boolean || token.find_first_of(".eE") == std::string::npos;
    // A size of 0 means that no constructor came first, so the literal decides: 2 gives one int,
    // 1.5 or 1e3 one float.
    if (value_size == 0) {
        value_size = 1;
        value_type = integer ? GL_INT_TYPE : GL_FLOAT_TYPE;
    }
    if (value_count >= values.size())
        return;
    // A constructor decides the type of its components: vec2(1, 2) holds floats.
    Word &word = values[value_count++];
    if (value_type == GL_INT_TYPE)
        word.i = boolean ? token == "true" : lexical_cast<int>(token);
    else
        word.f = boolean ? (token == "true" ? 1.0F : 0.0F) : lexical_cast<float>(token);
}

void ProgramCompiler::UniformEvaluator::visit(FunctionCall &call)
{
    const std::string &name = call.name;
    const bool vector = (name.size() == 4 && name.rfind("vec", 0) == 0) ||
                        (name.size() == 5 && name.rfind("ivec", 0) == 0);
    const char digit = name.empty() ? '\0' : name.back();
    if (vector && digit >= '1' && digit <= '4') {
        value_type = name[0] == 'i' ? GL_INT_TYPE : GL_FLOAT_TYPE;
        value_size = static_cast<unsigned>(digit - '0');
    }
    for (const auto &argument : call.arguments)
        argument->visit(*this);
}

} // namespace Qor::GL
