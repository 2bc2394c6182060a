/*
 * Matches a statement's keyword and argument signature to a registered action and runs it.
 * Statements come in two ways: directly from the parser, level by level, through load_direct, or
 * as parsed Statement objects through load_statement. An action that has a block to load calls
 * load_sub, which goes on in the way its statement came. The current statement, parser, level and
 * mode are members set for the time of a load and then put back. When the statements end, the
 * place is stored and finish is called.
 */
#include "datafile/loader.h"

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "datafile/statement.h"
#include "datafile/statementinfo.h"
#include "datafile/unknown_keyword.h"

#include <new>
#include <stdexcept>

#include <algorithm>

namespace Qor::DataFile {

namespace {

// Sets a variable for a scope and puts the old value back, also when an exception passes.
template <typename T>
class Override {
public:
    Override(T &variable, T value)
        : variable_(variable)
        , saved_(variable)
    {
        variable = value;
    }
    ~Override() { variable_ = saved_; }
    Override(const Override &) = delete;
    Override &operator=(const Override &) = delete;

private:
    T &variable_;
    T saved_;
};

// A "*" entry accepts anything, but any fitting typed action beats it.
constexpr int null_action_score = 1;

} // namespace

Loader::Loader() = default;

Loader::~Loader() = default;

void Loader::add(const std::string &keyword, LoaderAction *action)
{
    // Owned at once, so the action is freed if a later line throws.
    std::unique_ptr<LoaderAction> owned(action);
    ActionKey key{keyword, owned ? owned->get_signature() : "*"};
    actions_[std::move(key)] = std::move(owned);
    // Remembered matches may point to the action just replaced, or may no longer be the best.
    direct_actions_.clear();
}

// For arguments "ii" the scores are 4 for "ii", 3 for "i*", 2 for "ff" and 1 for "f*"; 0 means no
// match. An integer fits a float parameter, but not the reverse, and one such argument lowers the
// whole score.
int Loader::match_signature(const std::string &statement_signature,
                            const std::string &action_signature)
{
    if (action_signature.size() == 2 && action_signature[1] == '*') {
        char letter = action_signature[0];
        // Without arguments the loop does not run, so "i*" fits an empty list with 3.
        int lowest = 3;
        for (char c : statement_signature) {
            int score = c == letter ? 3 : (letter == 'f' && c == 'i') ? 1 : 0;
            if (score == 0)
                return 0;
            lowest = std::min(lowest, score);
        }
        return lowest;
    }
    if (statement_signature.size() != action_signature.size())
        return 0;
    int lowest = 3;
    for (std::size_t n = 0; n < statement_signature.size(); ++n) {
        char c = statement_signature[n];
        char wanted = action_signature[n];
        int score = c == wanted ? 3 : (wanted == 'f' && c == 'i') ? 1 : 0;
        if (score == 0)
            return 0;
        lowest = std::min(lowest, score);
    }
    return lowest == 3 ? 4 : 2;
}

// score stays -1 and the result is end() when the keyword has no entry; 0 means that it has
// entries but none fits. find_action turns these into different errors.
Loader::ActionMap::const_iterator Loader::best_match(const std::string &keyword,
                                                     const std::string &signature, int &score) const
{
    auto best = actions_.end();
    score = -1;
    for (auto it = actions_.lower_bound(ActionKey{keyword, std::string()});
         it != actions_.end() && it->first.keyword == keyword; ++it) {
        int s = it->second ? match_signature(signature, it->first.signature) : null_action_score;
        // The first of equal scores wins; signatures ascend byte-wise.
        if (s > score) {
            score = s;
            best = it;
        }
    }
    return best;
}

// A null action counts as a match here, which keeps such statements from the auxiliary loaders.
bool Loader::has_action(const std::string &keyword, const std::string &signature) const
{
    int score;
    best_match(keyword, signature, score);
    return score > 0;
}

const LoaderAction *Loader::find_action(const std::string &keyword,
                                        const std::string &signature) const
{
    int score;
    auto best = best_match(keyword, signature, score);
    if (best == actions_.end())
        throw unknown_keyword(keyword);
    if (score == 0)
        throw invalid_signature(keyword, signature);
    return best->second.get();
}

// The first 16 matches are kept by serial, so an info seen before skips the search. Two infos with
// the same nonzero serial must therefore have equal keyword and signature. Serial 0 is never kept.
const LoaderAction *Loader::find_action(const StatementInfo &info) const
{
    constexpr std::size_t remembered = 16;
    for (const auto &[serial, action] : direct_actions_)
        if (serial == info.serial)
            return action;
    const LoaderAction *action = find_action(info.keyword, info.signature);
    if (info.serial != 0 && direct_actions_.size() < remembered)
        direct_actions_.emplace_back(info.serial, action);
    return action;
}

void Loader::load(Parser &parser)
{
    load_statements(parser, false);
}

// True after one statement, false at the end; finish is called only in the latter case.
bool Loader::load_next(Parser &parser)
{
    return load_statements(parser, true);
}

bool Loader::load_statements(Parser &parser, bool just_one)
{
    while (parser) {
        if (load_direct_top(parser, just_one)) {
            if (just_one)
                return true;
            continue;
        }
        if (!parser)
            break;
        Statement st = parser.parse(true);
        // The end of the statements, also when the stream cannot tell that it has ended.
        if (!st.valid)
            break;
        if (!st.control) {
            load_statement(st);
            if (just_one)
                return true;
        }
    }
    finish_at(parser.get_current_source(), parser.get_line());
    return false;
}

void Loader::load(const Statement &st)
{
    for (const Statement &sub : st.sub)
        load_statement(sub);
    finish_at(st.source, st.line);
}

void Loader::finish_at(const std::string &source, unsigned line)
{
    // Stored before finish runs, as error_at_end builds its error from this place.
    end_source_ = source;
    end_line_ = line;
    finish();
}

data_error Loader::error_at_end(const std::exception &cause) const
{
    return data_error(end_source_, end_line_, cause);
}

void Loader::load_statement(const Statement &st)
{
    Override<const Statement *> current(current_statement_, &st);
    try {
        std::string signature = st.get_signature();
        if (!auxiliary_loaders_.empty() && !has_action(st.keyword, signature)) {
            // Asked in the order they were added, the first that fits takes the statement. When
            // none fits, find_action below reports the failure for this loader.
            for (Loader *other : auxiliary_loaders_) {
                if (other->has_action(st.keyword, signature)) {
                    other->load_statement(st);
                    return;
                }
            }
        }
        const LoaderAction *action = find_action(st.keyword, signature);
        if (!action)
            return;
        // load_sub sets this flag; when the action leaves it false although the statement has a
        // block, the check below throws if it is switched on.
        subs_loaded_ = false;
        action->execute(*this, st);
        if (sub_statement_check_ && !st.sub.empty() && !subs_loaded_)
            throw std::logic_error("substatements ignored");
    } catch (const data_error &) {
        // An error from a nested load already names its place, so it is not wrapped again.
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw data_error(st.source, st.line, e);
    }
}

bool Loader::load_direct_top(Parser &parser, bool just_one)
{
    // Errors name the file and the input's line counter, as those of Parser::parse do.
    try {
        if (!parser.peek(0))
            return false;
        if (just_one)
            load_direct<true>(parser, 0);
        else
            load_direct(parser, 0);
        return true;
    } catch (const data_error &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw data_error(parser.get_current_source(), parser.get_line(), e);
    }
}

template <bool JustOne>
void Loader::load_direct(Parser &parser, unsigned level)
{
    Override<Parser *> current_parser(current_parser_, &parser);
    Override<std::uint32_t> current_level(current_level_, level);
    while (parser) {
        const StatementInfo *info = parser.peek(level);
        if (!info)
            break;
        const LoaderAction *action = find_action(*info);
        if (action) {
            // The mode covers only parse_and_load, so that load_sub, called by the action, reads
            // the block from the parser at the next level.
            Override<bool> direct(direct_mode_, true);
            if (!parser.parse_and_load(level, *this, *action))
                throw std::logic_error("direct load failed");
        } else {
            // A null action: parsing takes the statement from the input, and load_statement drops
            // it.
            load_statement(parser.parse());
        }
        if constexpr (JustOne)
            break;
    }
}

void Loader::load_sub(Loader &sub)
{
    if (direct_mode_) {
        sub.load_direct(*current_parser_, current_level_ + 1);
        sub.finish_at(current_parser_->get_current_source(), current_parser_->get_line());
        return;
    }
    if (!current_statement_)
        throw std::logic_error("no current statement");
    sub.load(*current_statement_);
    subs_loaded_ = true;
}

// The reference points into the current statement, so a name needed later has to be copied.
const std::string &Loader::get_source() const
{
    if (!current_statement_)
        throw std::logic_error("no current statement");
    return current_statement_->source;
}

const std::string &Loader::get_keyword() const
{
    if (!current_statement_)
        throw std::logic_error("no current statement");
    return current_statement_->keyword;
}

Loader::Position Loader::get_position() const
{
    // Direct loading has no Statement to ask, so the place is how far the parser has read.
    if (direct_mode_)
        return {current_parser_->get_current_source(), current_parser_->get_line()};
    if (!current_statement_)
        throw std::logic_error("no current statement");
    return {current_statement_->source, current_statement_->line};
}

void Loader::add_auxiliary_loader(Loader *other)
{
    // The pointer is not owned: the other loader must outlive its use here and must not be null.
    auxiliary_loaders_.push_back(other);
}

} // namespace Qor::DataFile
