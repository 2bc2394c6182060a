#ifndef QOR_CORE_GETOPT_H_
#define QOR_CORE_GETOPT_H_

#include "strings/lexicalconverter.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Qor {

// A command-line parser: declared options ("-o FILE", "-oFILE", "--output=FILE", clusters of
// short switches) and positional arguments, with the usage line and help text generated from
// the same declarations. Every command-line error, and the built-in "--help", leaves the parser
// as a usage_error carrying the usage or the full help as its help text; running out of memory
// leaves it as std::bad_alloc.
//
//     GetOpt getopt;
//     getopt.add_option('o', "output", GetOpt::SimpleStore<std::string>(output),
//                       GetOpt::REQUIRED_ARG).set_help("Output file", "FILE");
//     getopt(argc, argv);
class GetOpt {
public:
    enum ArgType {
        NO_ARG,
        OPTIONAL_ARG,
        REQUIRED_ARG,
    };

    // Where the values of an option or an argument go. The parser keeps its own clone.
    class Store {
    public:
        virtual ~Store() = default;
        virtual Store *clone() const = 0;
        // A list store collects every value given to it.
        virtual bool is_list() const = 0;
        // The option was given without a value.
        virtual void store() = 0;
        virtual void store(const std::string &value) = 0;
    };

    // Stores into a variable of the caller. A bool is set by the bare option; other types
    // are read from the value by lexical conversion.
    template <typename T>
    class SimpleStore : public Store {
    public:
        explicit SimpleStore(T &variable)
            : variable_(&variable)
        {}

        SimpleStore *clone() const override { return new SimpleStore(*this); }
        bool is_list() const override { return false; }

        void store() override
        {
            if constexpr (std::is_same_v<T, bool>)
                *variable_ = true;
        }

        void store(const std::string &value) override
        {
            if constexpr (std::is_same_v<T, std::string>)
                *variable_ = value;
            else
                *variable_ = lexical_cast<T>(value);
        }

    private:
        T *variable_;
    };

    class Option {
    public:
        virtual ~Option() = default;
        virtual Option &set_help(const std::string &help) = 0;
        // metavar is the word that stands for the option's value in the usage and help.
        virtual Option &set_help(const std::string &help, const std::string &metavar) = 0;
        // counter receives the seen count each time the option is seen.
        virtual Option &bind_seen_count(unsigned &counter) = 0;
        virtual unsigned get_seen_count() const = 0;
    };

    class Argument {
    public:
        virtual ~Argument() = default;
        virtual Argument &set_help(const std::string &help) = 0;
    };

    // Declares the built-in "--help".
    GetOpt();
    ~GetOpt();

    // Replaces any option with the same long name or the same short name (short_name 0 means
    // none). Throws std::invalid_argument for an empty long name, or a list store that does
    // not take a required value.
    Option &add_option(char short_name, const std::string &long_name, const Store &store,
                       ArgType arg_type);

    // Positional arguments are filled in declaration order: optional ones may only be
    // followed by optional non-list ones, a list only by required non-list ones. Other
    // declarations throw std::invalid_argument.
    Argument &add_argument(const std::string &name, const Store &store, ArgType arg_type);

    // A positional word that no declared argument took; the parser ignores it.
    struct LeftOver {
        std::string word;
        // When the word is not empty and directly follows an option that takes an optional
        // value and was given none: the two as the one word that would give it the value
        // ("--size=word", "-sword"); else empty.
        std::string joined;
    };

    // Parses argv[1] to argv[argc - 1]; a word "--" makes every later word positional.
    void operator()(unsigned argc, const char *const *argv);

    // The words that the last parse left over, in order; none after an error.
    const std::vector<LeftOver> &get_left_over() const { return left_over_; }

    // "prog [--help] [-o|--output=FILE] <input>"; the compact form shows "[options]" instead.
    std::string generate_usage(const std::string &argv0, bool compact) const;
    // The "Options:" table, and the "Arguments:" table when any are declared.
    std::string generate_help() const;

private:
    class OptionImpl;
    class ArgumentImpl;

    void parse(const std::vector<std::string> &words);
    unsigned parse_long(const std::vector<std::string> &words, std::size_t index);
    unsigned parse_short(const std::vector<std::string> &words, std::size_t index);
    void assign_arguments(const std::vector<LeftOver> &positional);
    OptionImpl &find_long(const std::string &name);
    OptionImpl &find_short(char letter);
    std::string option_label(const OptionImpl &option) const;

    bool help_ = false;
    std::vector<std::unique_ptr<OptionImpl>> options_;
    std::vector<std::unique_ptr<ArgumentImpl>> arguments_;
    std::vector<LeftOver> left_over_;
    // While parsing: the word of an option that takes an optional value, just seen without one.
    std::string bare_optional_;
};

} // namespace Qor

#endif
