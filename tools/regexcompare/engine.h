#ifndef QOR_TOOLS_REGEXCOMPARE_ENGINE_H_
#define QOR_TOOLS_REGEXCOMPARE_ENGINE_H_

// Seen by every engine's adapter, each built in a namespace of its own: nothing here may name
// one of them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>

namespace RegexCompare {

// A regex engine under comparison, reached through its public interface only.
class Engine {
public:
    // How a pattern finds its groups: as the engine chooses, or one way forced, where the
    // engine lets the way be set.
    enum class Way { own, paths, group_dfa };

    // A compiled pattern. Its searches may run on several threads at once.
    class Pattern {
    public:
        virtual ~Pattern() = default;
        // The groups' texts of the match, every group's text copied as a match result does;
        // empty where there is none.
        virtual std::vector<std::string> groups(const std::string &subject) const = 0;
        // A search whose result is dropped: the number of groups found.
        virtual std::size_t search(const std::string &subject) const = 0;
        // The working memory kept for later searches and the bytes the caches hold, where the
        // engine tells them.
        virtual std::optional<std::size_t> kept_memory() const { return {}; }
        virtual std::optional<std::size_t> cache_memory() const { return {}; }
        // Whether searches go without the caches now, where the engine tells it.
        virtual std::optional<bool> cache_given_up() const { return {}; }
        // Bounds the caches, where the engine lets them be bounded.
        virtual void limit_caches(std::size_t) const {}
    };

    virtual ~Engine() = default;
    virtual std::string name() const = 0;
    // Whether a group inside a repetition reports its last iteration, not its first as the
    // Qor engines do: then only whole matches compare.
    virtual bool groups_of_last_iteration() const { return false; }
    // Whether compile() can force a way.
    virtual bool has_ways() const = 0;
    virtual std::unique_ptr<Pattern> compile(const std::string &pattern,
                                             Way way = Way::own) const = 0;

    // Every engine linked in, by the rank each was registered with.
    static const std::vector<const Engine *> &all() { return sorted(); }

    // Registers an engine that lives as long as the program.
    class Registration {
    public:
        Registration(int rank, const Engine &engine)
        {
            ranked().emplace_back(rank, &engine);
            std::stable_sort(ranked().begin(), ranked().end(),
                             [](auto &a, auto &b) { return a.first < b.first; });
            sorted().clear();
            for (auto &entry : ranked())
                sorted().push_back(entry.second);
        }
    };

private:
    static std::vector<std::pair<int, const Engine *>> &ranked()
    {
        static std::vector<std::pair<int, const Engine *>> engines;
        return engines;
    }
    static std::vector<const Engine *> &sorted()
    {
        static std::vector<const Engine *> engines;
        return engines;
    }
};

} // namespace RegexCompare

#endif
