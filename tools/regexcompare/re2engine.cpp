// RE2 beside the Qor engines, asked for the leftmost-longest match over bytes as Qor::Regex
// finds it, every group's text copied as a Qor match result holds it.

#include "engine.h"

#include <cstdint>
#include <re2/re2.h>
#include <stdexcept>

namespace {

using RegexCompare::Engine;

RE2::Options longest_match()
{
    RE2::Options options(RE2::Latin1);
    options.set_longest_match(true);
    options.set_max_mem(std::int64_t(1) << 30);
    return options;
}

class Re2Pattern final : public Engine::Pattern {
public:
    explicit Re2Pattern(const std::string &pattern)
        : re_(pattern, longest_match())
    {
        if (!re_.ok())
            throw std::invalid_argument("RE2: " + re_.error());
    }

    std::vector<std::string> groups(const std::string &subject) const override
    {
        std::vector<re2::StringPiece> groups(1 + std::size_t(re_.NumberOfCapturingGroups()));
        std::vector<std::string> texts;
        if (re_.Match(subject, 0, subject.size(), RE2::UNANCHORED, groups.data(),
                      int(groups.size())))
            for (const re2::StringPiece &group : groups)
                texts.emplace_back(group.data(), group.size());
        return texts;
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
