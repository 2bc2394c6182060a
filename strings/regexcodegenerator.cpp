/*
 * Turns the tree of a pattern into byte code in two passes. measure works from the leaves up,
 * stores in each node the size of its code and throws where one is too large. emit then walks the
 * tree again, appending code and taking jump distances from the stored sizes, since the code a
 * forward jump skips is not written yet. So emit needs a tree that measure has just sized. On
 * request it also records a piece per node it visits, children before their parent, with code
 * offsets and group ranges.
 */
#include "strings/regexcodegenerator.h"

#include "strings/regex.h"

#include <algorithm>

namespace Qor {

namespace {

// One byte of opcode and two of offset.
constexpr std::size_t jump_size = 3;

void put_u16(std::string &code, unsigned value)
{
    code += char(value & 0xFF);
    code += char(value >> 8 & 0xFF);
}

// The offset counts from the end of the jump. The cast wraps a negative one into two's complement:
// -7 becomes 0xFFF9, stored low byte first.
void put_jump(std::string &code, Regex::Instruction op, long long offset)
{
    code += char(op);
    put_u16(code, static_cast<std::uint16_t>(offset));
}

} // namespace

std::string RegexCodeGenerator::generate(Node &whole, std::vector<Piece> *pieces)
{
    code_.clear();
    // A pattern too large throws here, before any code is written.
    code_.reserve(measure(whole));
    pieces_.clear();
    want_pieces_ = pieces != nullptr;
    emit(whole);
    if (pieces)
        *pieces = std::move(pieces_);
    return std::move(code_);
}

// The size of the node's code; fails at the innermost node whose code is too large.
std::size_t RegexCodeGenerator::measure(Node &node) const
{
    std::size_t size = 0;
    switch (node.kind) {
    case Node::Kind::test:
        size = node.code.size();
        break;
    case Node::Kind::group:
        // GROUP_BEGIN and GROUP_END each take an opcode and a 16-bit number, as many bytes as a
        // jump.
        size = measure(node.children[0]) + 2 * jump_size;
        break;
    case Node::Kind::sequence:
        for (Node &child : node.children)
            size += measure(child);
        break;
    case Node::Kind::alternation:
        for (Node &child : node.children)
            size += measure(child) + 2 * jump_size;
        // The last alternative has neither fork nor closing jump: sizes 4 and 5 give 4 + 5 + 6 =
        // 15. With no child at all this would wrap around.
        size -= 2 * jump_size;
        break;
    case Node::Kind::repeat: {
        // Measured even where the maximum is zero, so an atom too large fails there too.
        const std::size_t atom = measure(node.children[0]);
        if (node.max == 0)
            size = 0;
        else if (node.max == RegexParser::unbounded)
            size = std::max(node.min, 1u) * atom + (node.min == 0 ? 2 : 1) * jump_size;
        else
            size = node.min * atom + (node.max - node.min) * (atom + jump_size);
        break;
    }
    }
    if (size > max_code_size)
        RegexParser::fail("pattern too large", pattern_, node.where);
    node.size = size;
    return size;
}

std::uint32_t RegexCodeGenerator::add(Piece piece)
{
    // This index is a dummy, which add_child drops.
    if (!want_pieces_)
        return 0;
    piece.end = std::uint32_t(code_.size());
    // The groups within the piece, from its children's.
    for (std::uint32_t child : piece.children) {
        const Piece &c = pieces_[child];
        if (c.first_group == c.end_group)
            continue;
        // Ranges are half-open, and equal ends mean no groups. An empty range takes the child's
        // bounds whole, so that its own start stays out of the minimum below.
        if (piece.first_group == piece.end_group) {
            piece.first_group = c.first_group;
            piece.end_group = c.end_group;
        }
        piece.first_group = std::min(piece.first_group, c.first_group);
        piece.end_group = std::max(piece.end_group, c.end_group);
    }
    // Counts on inner groups having higher numbers: group 1 around groups [2, 4) gives [1, 4).
    if (piece.kind == Piece::Kind::group) {
        piece.first_group = piece.group;
        piece.end_group = std::max(piece.end_group, piece.group + 1);
    }
    pieces_.push_back(std::move(piece));
    return std::uint32_t(pieces_.size() - 1);
}

void RegexCodeGenerator::add_child(Piece &piece, std::uint32_t child) const
{
    if (want_pieces_)
        piece.children.push_back(child);
}

std::uint32_t RegexCodeGenerator::emit(const Node &node)
{
    Piece piece;
    piece.begin = std::uint32_t(code_.size());
    switch (node.kind) {
    case Node::Kind::test:
        code_ += node.code;
        piece.kind =
            node.code[0] == char(Regex::MATCH_BEGIN) || node.code[0] == char(Regex::MATCH_END)
                ? Piece::Kind::anchor
                : Piece::Kind::test;
        break;
    case Node::Kind::group:
        piece.kind = Piece::Kind::group;
        piece.group = node.number;
        code_ += char(Regex::GROUP_BEGIN);
        put_u16(code_, node.number);
        add_child(piece, emit(node.children[0]));
        code_ += char(Regex::GROUP_END);
        put_u16(code_, node.number);
        break;
    case Node::Kind::sequence:
        for (const Node &child : node.children)
            add_child(piece, emit(child));
        break;
    case Node::Kind::alternation:
        piece.kind = Piece::Kind::alternation;
        emit_alternation(node, piece);
        break;
    case Node::Kind::repeat:
        piece.kind = Piece::Kind::repeat;
        piece.min = node.min;
        piece.max = node.max;
        emit_repeat(node, piece);
        break;
    }
    return add(std::move(piece));
}

// One ND_JUMP to each alternative but the first up front; each alternative but the last jumps
// to the end.
void RegexCodeGenerator::emit_alternation(const Node &node, Piece &piece)
{
    const long long k = static_cast<long long>(node.children.size());
    long long total = 0;
    for (const Node &branch : node.children)
        total += static_cast<long long>(branch.size);
    long long before = 0;
    for (long long j = 0; j + 1 < k; ++j) {
        before += static_cast<long long>(node.children[j].size);
        put_jump(code_, Regex::ND_JUMP, jump_size * (k - 1) + before);
    }
    // The size of the alternatives still to come. With sizes 4 and 5, the fork skips 3 + 4 = 7
    // bytes and the jump after the first alternative skips 5.
    long long after = total;
    for (long long i = 0; i < k; ++i) {
        add_child(piece, emit(node.children[i]));
        after -= static_cast<long long>(node.children[i].size);
        if (i + 1 < k)
            put_jump(code_, Regex::JUMP, after + jump_size * (k - 2 - i));
    }
}

void RegexCodeGenerator::emit_repeat(const Node &node, Piece &piece)
{
    const Node &atom = node.children[0];
    // The piece then spans no code and has no children.
    if (node.max == 0)
        return;
    const long long step = static_cast<long long>(atom.size + jump_size);
    if (node.max == RegexParser::unbounded) {
        if (node.min == 0)
            put_jump(code_, Regex::ND_JUMP, step);
        for (unsigned i = 0; i < std::max(node.min, 1u); ++i)
            add_child(piece, emit(atom));
        // Back to the start of the last copy: an atom of 4 bytes with a minimum of 2 gives two
        // copies, then a jump of -7.
        put_jump(code_, Regex::ND_JUMP, -step);
        return;
    }
    for (unsigned i = 0; i < node.min; ++i)
        add_child(piece, emit(atom));
    // Each fork skips all the copies left, less its own jump, already passed: with 2 left of 4
    // bytes, 2 * 7 - 3 = 11, which is 4 + 3 + 4.
    for (unsigned left = node.max - node.min; left > 0; --left) {
        put_jump(code_, Regex::ND_JUMP, static_cast<long long>(left) * step - jump_size);
        add_child(piece, emit(atom));
    }
}

} // namespace Qor
