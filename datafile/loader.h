#ifndef QOR_DATAFILE_LOADER_H_
#define QOR_DATAFILE_LOADER_H_

#include "core/noncopyable.h"
#include "datafile/actionkey.h"
#include "datafile/data_error.h"
#include "datafile/loaderaction.h"
#include "datafile/loaderfunc.h"
#include "datafile/loadvalue.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qor::DataFile {

class Parser;
struct Statement;
struct StatementInfo;

// Reads statements into an object. Each keyword is bound to actions whose argument signatures
// follow from the parameter types; a statement runs the action that fits its arguments best.
// A data-described class derives its nested Loader from ObjectLoader and binds its keywords in
// the constructor:
//
//     add("name", &Thing::name);               // a data member
//     add("size", &Thing::width, &Thing::height);
//     add("color", &Loader::color);            // a member function of the loader
//
// Errors of text loading reach the caller as data_error naming the statement's file and line;
// running out of memory stays std::bad_alloc, inside a file as outside.
class Loader : private NonCopyable {
public:
    Loader();
    virtual ~Loader();

    // Binds an action, which the loader then owns; a null action accepts the keyword with any
    // arguments and ignores it. An action with the same keyword and signature is replaced.
    void add(const std::string &keyword, LoaderAction *action);

    // Binds a member function of the loader class.
    template <typename L, typename... A>
    requires std::derived_from<L, Loader>
    void add(const std::string &keyword, void (L::*fn)(A...))
    {
        add(keyword, new LoaderFunc<L, A...>(fn));
    }

    // Binds one or two data members of the loaded class T, reached through T::Loader.
    template <typename T, typename V0>
    requires(!std::is_function_v<V0>) void add(const std::string &keyword, V0 T::*member)
    {
        add(keyword, new LoadValue<T, V0>(member));
    }
    template <typename T, typename V0, typename V1>
    requires(!std::is_function_v<V0> &&
             !std::is_function_v<V1>) void add(const std::string &keyword, V0 T::*first,
                                               V1 T::*second)
    {
        add(keyword, new LoadValue<T, V0, V1>(first, second));
    }

    // Loads every statement of the parser, then finishes.
    void load(Parser &parser);
    // Loads the parser's next statement, with its block; at the end of the statements it
    // finishes instead and returns false.
    bool load_next(Parser &parser);
    // Loads the sub-statements of st, then finishes.
    void load(const Statement &st);

    // For actions: loads the current statement's block into another loader.
    void load_sub(Loader &sub);

    // The source and keyword of the statement whose action runs; std::logic_error "no current
    // statement" outside an action and in direct loading.
    const std::string &get_source() const;
    const std::string &get_keyword() const;

    // Where a statement stands, as its errors name it.
    struct Position {
        std::string source;
        unsigned line = 0;
    };
    // For actions: the position of the statement whose action runs, in direct loading too, for
    // a fault that only finish can tell but that lies with this statement; std::logic_error
    // "no current statement" outside an action.
    Position get_position() const;

    // A loader consulted for statements that this one has no action for; not owned.
    void add_auxiliary_loader(Loader *other);

protected:
    // Completes the object after its statements.
    virtual void finish() {}
    // For finish, when the data are at fault (a program that does not link): the cause as a
    // data_error naming where the object ends, the end of the file or the statement whose block
    // it is. Other errors of finish reach the caller as they are.
    data_error error_at_end(const std::exception &cause) const;

    // With the check on, an action that leaves its statement's block unloaded is an error.
    void set_sub_statement_check(bool on) { sub_statement_check_ = on; }

private:
    using ActionMap = std::map<ActionKey, std::unique_ptr<LoaderAction>>;

    bool has_action(const std::string &keyword, const std::string &signature) const;
    // The best action for a statement; null for a keyword accepted and ignored.
    const LoaderAction *find_action(const std::string &keyword, const std::string &signature) const;
    // The same for a statement kind of direct loading, remembered per kind.
    const LoaderAction *find_action(const StatementInfo &info) const;
    ActionMap::const_iterator best_match(const std::string &keyword, const std::string &signature,
                                         int &score) const;
    void load_statement(const Statement &st);
    // Finishes the object that ends at the position given.
    void finish_at(const std::string &source, unsigned line);
    // Loads the statements of a level that the parser hands over directly, or just the first.
    template <bool JustOne = false>
    void load_direct(Parser &parser, unsigned level);
    // Loads the statements that the parser can hand over directly (binary form), if any, or
    // just the first of them; the errors name the file.
    bool load_direct_top(Parser &parser, bool just_one);
    // Loads every statement, or just the next: false at their end, having finished.
    bool load_statements(Parser &parser, bool just_one);

    // How well an action's signature takes a statement's arguments: 4 exactly, 3 a list of the
    // same letter, 2 exactly but integers for floats, 1 a list of floats given integers, 0 not.
    static int match_signature(const std::string &statement_signature,
                               const std::string &action_signature);

    ActionMap actions_;
    // The actions found for direct loading, by the statement kind's serial; a loader sees few
    // kinds, and a long run of one, so a short list serves.
    mutable std::vector<std::pair<std::uint64_t, const LoaderAction *>> direct_actions_;
    Parser *current_parser_ = nullptr;
    std::uint32_t current_level_ = 0;
    const Statement *current_statement_ = nullptr;
    bool subs_loaded_ = false;
    bool direct_mode_ = false;
    std::vector<Loader *> auxiliary_loaders_;
    bool sub_statement_check_ = false;
    std::string end_source_;
    std::uint32_t end_line_ = 0;
};

} // namespace Qor::DataFile

#endif
