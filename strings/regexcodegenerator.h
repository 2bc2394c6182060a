#ifndef QOR_STRINGS_REGEXCODEGENERATOR_H_
#define QOR_STRINGS_REGEXCODEGENERATOR_H_

#include "strings/regexparser.h"
#include "strings/regexprogram.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor {

// Translates the tree of a pattern into byte code: each group wrapped in GROUP_BEGIN and
// GROUP_END, alternatives behind forks, repetitions as copies of their atom.
class RegexCodeGenerator {
public:
    // Within this size every jump fits its 16-bit offset.
    static constexpr std::size_t max_code_size = 32767;

    // The pattern is what errors about the size of the code point into.
    explicit RegexCodeGenerator(const std::string &pattern)
        : pattern_(pattern)
    {}

    // Throws bad_regex "pattern too large" where the code would exceed max_code_size. pieces
    // receives the structure of the code, the whole pattern last, unless it is null.
    std::string generate(RegexParser::Node &whole,
                         std::vector<RegexProgram::Piece> *pieces = nullptr);

private:
    using Node = RegexParser::Node;

    std::size_t measure(Node &node) const;
    using Piece = RegexProgram::Piece;

    // Each returns the index of the node's piece.
    std::uint32_t emit(const Node &node);
    void emit_alternation(const Node &node, Piece &piece);
    void emit_repeat(const Node &node, Piece &piece);
    std::uint32_t add(Piece piece);
    void add_child(Piece &piece, std::uint32_t child) const;

    const std::string &pattern_;
    std::string code_;
    bool want_pieces_ = false;
    std::vector<Piece> pieces_;
};

} // namespace Qor

#endif
