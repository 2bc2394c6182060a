// The adapter of one Qor regex engine, built once per engine under comparison: the script
// renames the namespace Qor of that engine's sources and of this file alike (QOR_COMPARE_NAME
// names the engine, QOR_COMPARE_RANK orders it, QOR_COMPARE_TWICE registers it a second time
// for the A/A row). Only the public header is needed; the test probe, where the engine has
// one, forces the ways and tells the memory kept.

#include "engine.h"
#include "strings/regex.h"

#if __has_include("strings/testing/regexprobe.h")
#include "strings/testing/regexprobe.h"
#define QOR_COMPARE_PROBE 1
#endif

#include <optional>

namespace {

using RegexCompare::Engine;

#ifdef QOR_COMPARE_PROBE
// Each of the probe's functions is used where the engine's probe has it.
template <typename Probe = Qor::RegexProbe>
std::optional<std::size_t> kept_memory_of(const Qor::Regex &re)
{
    if constexpr (requires { Probe::working_memory(re); })
        return Probe::working_memory(re);
    return std::nullopt;
}

template <typename Probe = Qor::RegexProbe>
std::optional<std::size_t> cache_memory_of(const Qor::Regex &re)
{
    if constexpr (requires { Probe::cache_memory(re); })
        return Probe::cache_memory(re);
    return std::nullopt;
}

template <typename Probe = Qor::RegexProbe>
std::optional<bool> cache_given_up_of(const Qor::Regex &re)
{
    if constexpr (requires { Probe::cache_given_up(re); })
        return Probe::cache_given_up(re);
    return std::nullopt;
}

template <typename Probe = Qor::RegexProbe>
void limit_caches_of(const Qor::Regex &re, std::size_t bytes)
{
    if constexpr (requires { Probe::limit_caches(re, bytes); })
        Probe::limit_caches(re, bytes);
}

template <typename Probe = Qor::RegexProbe>
constexpr bool probe_has_ways()
{
    return requires(const std::string &pattern)
    {
        Probe::with(pattern, Probe::Engine::paths);
        Probe::with(pattern, Probe::Engine::group_dfa);
    };
}

template <typename Probe = Qor::RegexProbe>
Qor::Regex regex_of(const std::string &pattern, Engine::Way way)
{
    if constexpr (probe_has_ways<Probe>()) {
        if (way == Engine::Way::paths)
            return Probe::with(pattern, Probe::Engine::paths);
        if (way == Engine::Way::group_dfa)
            return Probe::with(pattern, Probe::Engine::group_dfa);
    }
    return Qor::Regex(pattern);
}
#else
std::optional<std::size_t> kept_memory_of(const Qor::Regex &)
{
    return std::nullopt;
}
std::optional<std::size_t> cache_memory_of(const Qor::Regex &)
{
    return std::nullopt;
}
std::optional<bool> cache_given_up_of(const Qor::Regex &)
{
    return std::nullopt;
}
void limit_caches_of(const Qor::Regex &, std::size_t) {}
constexpr bool probe_has_ways()
{
    return false;
}
Qor::Regex regex_of(const std::string &pattern, Engine::Way)
{
    return Qor::Regex(pattern);
}
#endif

class QorPattern final : public Engine::Pattern {
public:
    explicit QorPattern(Qor::Regex re)
        : re_(std::move(re))
    {}

    std::vector<std::string> groups(const std::string &subject) const override
    {
        std::vector<std::string> texts;
        for (const Qor::RegMatch::Group &group : re_.match(subject))
            texts.push_back(group.str);
        return texts;
    }

    std::size_t search(const std::string &subject) const override
    {
        return re_.match(subject).size();
    }

    std::optional<std::size_t> kept_memory() const override { return kept_memory_of(re_); }
    std::optional<std::size_t> cache_memory() const override { return cache_memory_of(re_); }
    std::optional<bool> cache_given_up() const override { return cache_given_up_of(re_); }
    void limit_caches(std::size_t bytes) const override { limit_caches_of(re_, bytes); }

private:
    Qor::Regex re_;
};

class QorEngine final : public Engine {
public:
    explicit QorEngine(std::string name)
        : name_(std::move(name))
    {}

    std::string name() const override { return name_; }
    bool has_ways() const override { return probe_has_ways(); }

    std::unique_ptr<Pattern> compile(const std::string &pattern, Way way) const override
    {
        return std::make_unique<QorPattern>(regex_of(pattern, way));
    }

private:
    std::string name_;
};

const QorEngine engine(QOR_COMPARE_NAME);
const Engine::Registration registration(2 * QOR_COMPARE_RANK, engine);
#ifdef QOR_COMPARE_TWICE
const QorEngine again(QOR_COMPARE_NAME "'");
const Engine::Registration second(2 * QOR_COMPARE_RANK + 1, again);
#endif

} // namespace
