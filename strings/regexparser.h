#ifndef QOR_STRINGS_REGEXPARSER_H_
#define QOR_STRINGS_REGEXPARSER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// Reads a pattern into a tree of its parts, throwing bad_regex for a syntax error.
// Parentheses are paired by a scan of the whole pattern first, so their errors win over any
// error inside the pattern.
class RegexParser {
public:
    static constexpr unsigned unbounded = 65535;
    // Counts above this are refused: matching costs at least the code size times the subject
    // length, and repetitions expand to copies of their atom.
    static constexpr unsigned max_repeat = 1000;
    // Parsing and code generation recurse once per level of parentheses.
    static constexpr std::size_t max_nesting = 250;
    static constexpr unsigned max_group = 65535;

    struct Node {
        enum class Kind {
            test,        // a test or anchor: code holds its instructions
            group,       // number, one child: the group's body
            alternation, // two or more children
            sequence,    // any number of children
            repeat,      // min, max, one child
        };
        Node(Kind kind, std::size_t where, std::string code = {})
            : kind(kind)
            , where(where)
            , code(std::move(code))
        {}

        Kind kind;
        std::size_t where; // the pattern offset that errors about the node point at
        std::string code;
        unsigned number = 0;
        unsigned min = 1;
        unsigned max = 1;
        std::vector<Node> children;
        // The size of its code, once the code generator has measured it.
        std::size_t size = 0;
    };

    explicit RegexParser(const std::string &pattern)
        : pattern_(pattern)
    {}

    // The whole pattern as group 0; groups receives the group count, group 0 included.
    Node parse(std::uint32_t &groups);

    [[noreturn]] static void fail(const char *message, const std::string &pattern,
                                  std::size_t where);

private:
    [[noreturn]] void fail(const char *message, std::size_t where) const;

    std::size_t bracket_end(std::size_t open) const;
    void pair_parentheses();
    std::vector<std::pair<std::size_t, std::size_t>> alternatives(std::size_t begin,
                                                                  std::size_t end) const;
    Node expression(std::size_t begin, std::size_t end, unsigned group, std::size_t where);
    Node sequence(std::size_t begin, std::size_t end);
    Node atom(std::size_t &pos, std::size_t end);
    Node bracket(std::size_t &pos);
    unsigned number(std::size_t &pos, std::size_t end) const;
    void quantifier(std::size_t &pos, std::size_t end, unsigned &min, unsigned &max) const;

    const std::string &pattern_;
    // For each "(" the position of its ")".
    std::vector<std::size_t> close_;
    unsigned last_group_ = 0;
};

} // namespace Qor

#endif
