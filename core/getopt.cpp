/*
 * Parses a command line against declared options and positional arguments, handing each value to a
 * Store cloned at the declaration. A call turns argv into words, and parse takes them from left to
 * right: options are stored at once, while the other words are collected and shared out among the
 * arguments at the end, when their number is known. Bad input, and a request for help too, leaves
 * the call as a usage_error that carries the usage or help text. Values stored before an error
 * stay stored.
 */
#include "core/getopt.h"

#include "core/usage_error.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

namespace Qor {

namespace {

std::string value_suffix(GetOpt::ArgType type, const std::string &metavar)
{
    switch (type) {
    case GetOpt::OPTIONAL_ARG:
        return "[=" + metavar + "]";
    case GetOpt::REQUIRED_ARG:
        return "=" + metavar;
    default:
        return std::string();
    }
}

// The width must be at least the label's size, or the unsigned subtraction wraps round. A label of
// 6 characters in a width of 8 gets 2 spaces before its help.
std::string help_row(const std::string &label, std::size_t width, const std::string &help)
{
    return "  " + label + std::string(width - label.size(), ' ') + help + "\n";
}

} // namespace

// Owns its clone of the caller's store, so the store passed to add_option may be a temporary.
class GetOpt::OptionImpl : public GetOpt::Option {
public:
    OptionImpl(char short_name, const std::string &long_name, const Store &store, ArgType type)
        : short_name(short_name)
        , long_name(long_name)
        , type(type)
        , store_(store.clone())
    {}

    Option &set_help(const std::string &help) override
    {
        this->help = help;
        return *this;
    }

    Option &set_help(const std::string &help, const std::string &metavar) override
    {
        this->help = help;
        this->metavar = metavar;
        return *this;
    }

    Option &bind_seen_count(unsigned &counter) override
    {
        // Written only when the option is seen: until then the caller's variable keeps its own
        // value.
        counter_ = &counter;
        return *this;
    }

    unsigned get_seen_count() const override { return seen_; }

    void see()
    {
        count();
        guarded([this] { store_->store(); });
    }

    void see(const std::string &value)
    {
        // Checked before counting, so a refused value such as --help=x does not count as seen.
        if (type == NO_ARG)
            throw usage_error("--" + long_name + " takes no argument");
        count();
        guarded([&] { store_->store(value); });
    }

    const char short_name;
    const std::string long_name;
    const ArgType type;
    std::string help;
    std::string metavar = "ARG";

private:
    void count()
    {
        ++seen_;
        if (counter_)
            *counter_ = seen_;
    }

    template <typename F>
    void guarded(F store)
    {
        try {
            // Whatever the store throws, a failed conversion for instance, becomes a usage_error
            // that names the option. The handler for bad_alloc must stay first, as the general one
            // would catch it too.
            store();
        } catch (const std::bad_alloc &) {
            throw; // no fault of the command line
        } catch (const std::exception &e) {
            throw usage_error("Invalid argument for --" + long_name + " (" + e.what() + ")");
        }
    }

    unsigned seen_ = 0;
    unsigned *counter_ = nullptr;
    std::unique_ptr<Store> store_;
};

class GetOpt::ArgumentImpl : public GetOpt::Argument {
public:
    ArgumentImpl(const std::string &name, const Store &store, ArgType type)
        : name(name)
        , type(type)
        , store_(store.clone())
    {}

    Argument &set_help(const std::string &help) override
    {
        this->help = help;
        return *this;
    }

    bool is_list() const { return store_->is_list(); }

    // Called once for each word, so a list argument gets several calls and any other argument at
    // most one.
    void give(const std::string &word)
    {
        try {
            store_->store(word);
        } catch (const std::bad_alloc &) {
            throw; // no fault of the command line
        } catch (const std::exception &e) {
            throw usage_error("Invalid " + name + " (" + e.what() + ")");
        }
    }

    const std::string name;
    const ArgType type;
    std::string help;

private:
    std::unique_ptr<Store> store_;
};

GetOpt::GetOpt()
{
    add_option(0, "help", SimpleStore<bool>(help_), NO_ARG).set_help("Displays this help");
}

GetOpt::~GetOpt() = default;

GetOpt::Option &GetOpt::add_option(char short_name, const std::string &long_name,
                                   const Store &store, ArgType arg_type)
{
    // A list takes a value at every use, so its argument cannot be optional or absent. The long
    // name must exist because the error messages name the option by it.
    if (long_name.empty() || (store.is_list() && arg_type != REQUIRED_ARG))
        throw std::invalid_argument("GetOpt::add_option");
    // A later declaration replaces every earlier one that shares its long name or its letter.
    // Declaring -m/--max after -m/--mode removes --mode altogether, and references to the removed
    // option dangle.
    std::erase_if(options_, [&](const auto &option) {
        return option->long_name == long_name ||
               (short_name != 0 && option->short_name == short_name);
    });
    // Held by pointer, so the returned reference stays valid when the vector grows.
    options_.push_back(std::make_unique<OptionImpl>(short_name, long_name, store, arg_type));
    return *options_.back();
}

GetOpt::Argument &GetOpt::add_argument(const std::string &name, const Store &store,
                                       ArgType arg_type)
{
    const bool list = store.is_list();
    const auto declared = [this](auto predicate) {
        return std::any_of(arguments_.begin(), arguments_.end(),
                           [&](const auto &argument) { return predicate(*argument); });
    };
    const bool after_optional =
        declared([](const ArgumentImpl &argument) { return argument.type == OPTIONAL_ARG; });
    const bool after_list =
        declared([](const ArgumentImpl &argument) { return argument.is_list(); });
    // Keeps the sharing of words unambiguous. After an optional argument only further optional
    // ones may come, and no list; after a list only required single ones, which take the last
    // words. So there is at most one list.
    if (arg_type == NO_ARG || (after_optional && (list || arg_type == REQUIRED_ARG)) ||
        (after_list && (list || arg_type == OPTIONAL_ARG)))
        throw std::invalid_argument("GetOpt::add_argument");
    arguments_.push_back(std::make_unique<ArgumentImpl>(name, store, arg_type));
    return *arguments_.back();
}

void GetOpt::operator()(unsigned argc, const char *const *argv)
{
    // A null word (a null argv[0] in particular) reads as empty.
    std::vector<std::string> words;
    for (unsigned i = 0; i < argc; ++i)
        words.emplace_back(argv[i] ? argv[i] : "");
    const std::string program = words.empty() ? std::string() : words.front();

    help_ = false; // each call answers for its own words
    try {
        parse(words);
    } catch (const usage_error &e) {
        // A request for help that was already read wins over a later error, such as a missing
        // required argument: "--help --bogus" shows the help, while "--bogus --help" stops at the
        // unknown option and reports it.
        if (!help_)
            throw usage_error(e.what(), "Usage: " + generate_usage(program, false));
    }
    if (help_) {
        const std::string help =
            "\nUsage:\n  " + generate_usage(program, true) + "\n\n" + generate_help();
        throw usage_error("Help for " + program + ":", help);
    }
}

void GetOpt::parse(const std::vector<std::string> &words)
{
    left_over_.clear();
    bare_optional_.clear();
    std::vector<LeftOver> positional;
    // Starts after the program's name. The loop has no step of its own, since each branch advances
    // by the number of words it used.
    for (std::size_t i = 1; i < words.size();) {
        const std::string &word = words[i];
        if (word == "--") {
            for (std::size_t j = i + 1; j < words.size(); ++j)
                positional.push_back({words[j], std::string()});
            break;
        }
        // Taken and cleared in one step, so that the note of an option left without its optional
        // value reaches only the very next word.
        const std::string bare_before = std::exchange(bare_optional_, std::string());
        if (word.starts_with("--"))
            i += parse_long(words, i);
        else if (word.starts_with("-"))
            i += parse_short(words, i);
        else {
            // After a bare --color, the word red is kept as a positional, together with the joined
            // form --color=red that it might have been meant as.
            const bool joins = !bare_before.empty() && !word.empty();
            positional.push_back({word, joins ? bare_before + word : std::string()});
            ++i;
        }
    }
    assign_arguments(positional);
}

// Returns how many words were used: 2 when the value is the next word, otherwise 1.
unsigned GetOpt::parse_long(const std::vector<std::string> &words, std::size_t index)
{
    const std::string &word = words[index];
    const std::size_t equals = word.find('=', 2);
    // In --mode=exit the equals sign is at 6, so the name is the 4 characters from 2 and the value
    // starts at 7. Without an equals sign, npos as the count takes the rest of the word.
    const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
    OptionImpl &option = find_long(name);
    if (equals != std::string::npos) {
        option.see(word.substr(equals + 1));
        return 1;
    }
    // An optional value is taken only after an equals sign; the next word is never consumed for
    // it.
    if (option.type != REQUIRED_ARG) {
        option.see();
        if (option.type == OPTIONAL_ARG)
            bare_optional_ = word + "=";
        return 1;
    }
    if (index + 1 >= words.size())
        throw usage_error("--" + name + " requires an argument");
    // Taken as it stands, even if it begins with a dash: "--mode --code" stores "--code" as the
    // mode.
    option.see(words[index + 1]);
    return 2;
}

// Reads a cluster of letters up to the first one that takes a value, which gets the rest of the
// word. If v takes none and o takes one, -vofile sees v and then gives "file" to o.
unsigned GetOpt::parse_short(const std::vector<std::string> &words, std::size_t index)
{
    const std::string &word = words[index];
    for (std::size_t pos = 1; pos < word.size(); ++pos) {
        OptionImpl &option = find_short(word[pos]);
        const bool last_letter = pos + 1 == word.size();
        if (!last_letter && option.type != NO_ARG) {
            // Nothing is stripped here, so -c=5 gives the value "=5".
            option.see(word.substr(pos + 1));
            return 1;
        }
        if (last_letter && option.type == REQUIRED_ARG) {
            if (index + 1 >= words.size())
                throw usage_error("-" + std::string(1, word[pos]) + " requires an argument");
            option.see(words[index + 1]);
            return 2;
        }
        option.see();
        // Noted without an equals sign, because a short option's value follows its letter
        // directly.
        if (last_letter && option.type == OPTIONAL_ARG)
            bare_optional_ = word;
    }
    return 1;
}

void GetOpt::assign_arguments(const std::vector<LeftOver> &positional)
{
    // Signed, because the words left for a list can be fewer than the arguments after it.
    const std::ptrdiff_t count = std::ssize(positional);
    std::ptrdiff_t next = 0;
    for (std::ptrdiff_t i = 0; i < std::ssize(arguments_); ++i) {
        ArgumentImpl &argument = *arguments_[i];
        const std::ptrdiff_t arguments_after = std::ssize(arguments_) - i - 1;
        // A list leaves one word for each argument after it. With 3 words for a list and one more
        // argument, the list ends at 2 and takes words 0 and 1, and the other argument takes word
        // 2.
        const std::ptrdiff_t end =
            argument.is_list() ? count - arguments_after : std::min(next + 1, count);
        if (next >= end) {
            if (argument.type == REQUIRED_ARG)
                throw usage_error(argument.name + " is required");
            continue;
        }
        for (; next < end; ++next)
            argument.give(positional[next].word);
    }
    // With a list declared nothing remains here, as the list and the arguments after it use up the
    // words.
    left_over_.assign(positional.begin() + next, positional.end());
}

GetOpt::OptionImpl &GetOpt::find_long(const std::string &name)
{
    for (const auto &option : options_)
        if (option->long_name == name)
            return *option;
    throw usage_error("Unknown option --" + name);
}

GetOpt::OptionImpl &GetOpt::find_short(char letter)
{
    // A short name of 0 means that the option has no letter, so it must not match.
    for (const auto &option : options_)
        if (option->short_name != 0 && option->short_name == letter)
            return *option;
    throw usage_error("Unknown option -" + std::string(1, letter));
}

// The compact form heads the full help, which lists the options itself; the long form spells out
// each option for an error message. An optional list reads as [<name> ...].
std::string GetOpt::generate_usage(const std::string &argv0, bool compact) const
{
    std::string usage = argv0;
    if (compact)
        usage += " [options]";
    else
        for (const auto &option : options_) {
            usage += " [";
            if (option->short_name != 0)
                usage += std::string("-") + option->short_name + "|";
            usage += "--" + option->long_name + value_suffix(option->type, option->metavar) + "]";
        }
    for (const auto &argument : arguments_) {
        const bool optional = argument->type == OPTIONAL_ARG;
        usage += optional ? " [" : " ";
        usage += "<" + argument->name + ">";
        if (argument->is_list())
            usage += " ...";
        if (optional)
            usage += "]";
    }
    return usage;
}

std::string GetOpt::option_label(const OptionImpl &option) const
{
    // If any option has a letter, those without one are indented by 4, the width of "-m, ", so
    // that the long names line up.
    const bool any_short = std::any_of(options_.begin(), options_.end(),
                                       [](const auto &other) { return other->short_name != 0; });
    std::string label;
    if (option.short_name != 0)
        label = std::string("-") + option.short_name + ", ";
    else if (any_short)
        label = "    ";
    return label + "--" + option.long_name + value_suffix(option.type, option.metavar);
}

std::string GetOpt::generate_help() const
{
    std::vector<std::string> option_labels;
    for (const auto &option : options_)
        option_labels.push_back(option_label(*option));
    std::vector<std::string> argument_labels;
    for (const auto &argument : arguments_)
        argument_labels.push_back("<" + argument->name + ">");

    // Options and arguments share one help column, 2 past the longest label: with "-m,
    // --mode=MODE", which has 15 characters, as the longest, the width is 17.
    std::size_t width = 0;
    for (const auto *labels : {&option_labels, &argument_labels})
        for (const std::string &label : *labels)
            width = std::max(width, label.size());
    width += 2;

    std::string help = "Options:\n";
    for (std::size_t i = 0; i < options_.size(); ++i)
        help += help_row(option_labels[i], width, options_[i]->help);
    if (!arguments_.empty()) {
        help += "\nArguments:\n";
        for (std::size_t i = 0; i < arguments_.size(); ++i)
            help += help_row(argument_labels[i], width, arguments_[i]->help);
    }
    return help;
}

} // namespace Qor
