// RE2 beside the Qor engines, asked for the leftmost-longest match over bytes as Qor::Regex
// finds it, every group's text copied as a Qor match result holds it.

#include "engine.h"
#include "strings/testing/re2longest.h"

#include <stdexcept>

namespace {

using RegexCompare::Engine;

class Re2Pattern final : public Engine::Pattern {
public:
    explicit Re2Pattern(const std::string &pattern)
        : re_(pattern, Qor::Testing::Re2Longest::options())
    {
        if (!re_.ok())
            throw std::invalid_argument("RE2: " + re_.error());
    }

    std::vector<std::string> groups(const std::string &subject) const override
    {
        return Qor::Testing::Re2Longest::groups(re_, subject);
    }

    std::size_t search(const std::string &subject) const override { return groups(subject).size(); }

private:
    RE2 re_;
};

class Re2Engine final : public Engine {
public:
    std::string name() const override { return "RE2"; }
    bool groups_of_last_iteration() const override { return true; }
    bool has_ways() const override { return false; }

    std::unique_ptr<Pattern> compile(const std::string &pattern, Way) const override
    {
        return std::make_unique<Re2Pattern>(pattern);
    }
};

const Re2Engine engine;
// After every Qor engine.
const Engine::Registration registration(1 << 20, engine);

} // namespace
