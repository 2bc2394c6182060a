#ifndef QOR_STRINGS_TESTING_REGEXPATTERNMAKER_H_
#define QOR_STRINGS_TESTING_REGEXPATTERNMAKER_H_

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>

namespace Qor::Testing {

// Random patterns over the bytes "a" and "b" with groups, alternation, every form of
// quantifier, sets and anchors, for comparing the matcher with RegexReference. The choices come
// from pick(n), which returns a number below n.
class RegexPatternMaker {
public:
    using Pick = std::function<std::size_t(std::size_t)>;

    RegexPatternMaker(Pick pick, int max_depth = 3, std::size_t max_atoms = 4)
        : pick_(std::move(pick))
        , max_depth_(max_depth)
        , max_atoms_(max_atoms)
    {}

    std::string make() { return expression(0); }

    // A subject of at most max_length bytes of "a" and "b".
    std::string subject(std::size_t max_length)
    {
        std::string text;
        for (std::size_t n = pick_(max_length + 1); n > 0; --n)
            text += "ab"[pick_(2)];
        return text;
    }

private:
    std::string expression(int depth)
    {
        std::string text = sequence(depth);
        for (std::size_t n = pick_(3); n > 0 && pick_(2) == 0; --n)
            text += "|" + sequence(depth);
        return text;
    }

    std::string sequence(int depth)
    {
        static const char *const quantifiers[] = {
            "*",     "+",     "?",     "{0}",   "{1}",  "{2}",  "{3}", "{0,}", "{1,}",      "{2,}",
            "{0,1}", "{1,2}", "{0,3}", "{2,3}", "{,2}", "{,1}", "{,}", "{}",   "{1,65535}",
        };
        std::string text;
        for (std::size_t n = pick_(max_atoms_ + 1); n > 0; --n) {
            text += atom(depth);
            if (pick_(3) == 0)
                text += quantifiers[pick_(std::size(quantifiers))];
        }
        return text;
    }

    std::string atom(int depth)
    {
        static const char *const simple[] = {"a",     "b",   ".", "[ab]", "[^a]", "[a-b]", "[b]",
                                             "[b-a]", "\\a", "^", "$",    "a",    "b",     "a"};
        if (depth < max_depth_ && pick_(3) == 0)
            return "(" + expression(depth + 1) + ")";
        return simple[pick_(std::size(simple))];
    }

    Pick pick_;
    int max_depth_;
    std::size_t max_atoms_;
};

} // namespace Qor::Testing

#endif
