/*
 * Checks the parser from the outside: declarations go in, a word list is parsed, and the caller's
 * variables, the seen counts, the words left over or the text of the usage_error are compared.
 * Many tests are tables of cases run against a newly built parser, since stores write through
 * pointers and a value set by one case would show in the next. A shared fixture ties four options
 * to one comparable set of variables; tests of positional arguments, replacement and generated
 * text declare their own. The expected messages and help are spelled out in full, so a change of
 * wording or column width in the parser has to be made here too.
 */
#include "core/getopt.h"
#include "core/usage_error.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

using Words = std::vector<const char *>;

// Parses "prog" followed by the words.
void parse(GetOpt &getopt, Words words)
{
    // The words are taken by value, so the program name goes into a copy and the case tables stay
    // as they are. Parsing starts at argv[1]; "prog" shows up in the usage.
    words.insert(words.begin(), "prog");
    getopt(static_cast<unsigned>(words.size()), words.data());
}

// A list store, which the library itself does not offer.
class ListStore : public GetOpt::Store {
public:
    explicit ListStore(std::vector<std::string> &list)
        : list_(&list)
    {}
    // The copy points to the same vector, so what the parser's clone collects is visible to the
    // test.
    ListStore *clone() const override { return new ListStore(*this); }
    bool is_list() const override { return true; }
    // A list option has to take a required value, so there is no bare form that could add
    // something.
    void store() override {}
    // Appends without clearing first: parsing twice into one vector would keep the values of both
    // runs.
    void store(const std::string &value) override { list_->push_back(value); }

private:
    std::vector<std::string> *list_;
};

// Has to stay an aggregate with default values: the cases name just the fields that change, as in
// {.rate = 2.5f}. Designated initializers follow declaration order, so moving a field breaks those
// that name several.
struct Values {
    std::string output = std::string();
    bool verbose = false;
    // Not empty, so that a bare "--format", which leaves it alone, can be told from "--format=",
    // which stores an empty string.
    std::string format = "keep";
    float rate = 1;
    unsigned format_seen = 0;

    // Compares rate exactly, which works because the cases use values a float holds exactly, such
    // as 2.5 and -3.
    bool operator==(const Values &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Values; a failed comparison then prints the fields.
void PrintTo(const Values &v, std::ostream *out)
{
    *out << "{output '" << v.output << "', verbose " << v.verbose << ", format '" << v.format
         << "', rate " << v.rate << ", format seen " << v.format_seen << "}";
}

// Options of every kind over one set of variables.
struct Parser {
    // The stores and the bound counter refer to members of values, so a Parser has to stay where
    // it was constructed. Both members exist by the time this body runs, whatever their order.
    Parser()
    {
        getopt
            .add_option('o', "output", GetOpt::SimpleStore<std::string>(values.output),
                        GetOpt::REQUIRED_ARG)
            .set_help("Output file", "FILE");
        getopt.add_option('v', "verbose", GetOpt::SimpleStore<bool>(values.verbose),
                          GetOpt::NO_ARG);
        // No metavar is given, so the usage falls back to "ARG" for this option.
        getopt
            .add_option('f', "format", GetOpt::SimpleStore<std::string>(values.format),
                        GetOpt::OPTIONAL_ARG)
            .bind_seen_count(values.format_seen);
        getopt
            .add_option('r', "rate", GetOpt::SimpleStore<float>(values.rate), GetOpt::REQUIRED_ARG)
            .set_help("Rate", "RATE");
    }

    GetOpt getopt;
    Values values;
};

// In a cluster, letters are read until one takes a value, and that one gets the rest of the word:
// "-vox" sets verbose, then output to "x". If nothing is left, as in "-vo", a required value comes
// from the next word.
TEST(GetOpt, StoresValuesOfEveryForm)
{
    struct Case {
        Words words;
        Values expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{"-o", "value"}, {.output = "value"}},
        {{"-ovalue"}, {.output = "value"}},
        {{"--output", "value"}, {.output = "value"}},
        {{"--output=value"}, {.output = "value"}},
        {{"--output=a=b"}, {.output = "a=b"}},
        {{"--output="}, {.output = ""}},
        // A required value is taken even when it looks like an option.
        {{"-o", "-v"}, {.output = "-v"}},
        {{"--output", "--verbose"}, {.output = "--verbose"}},
        {{"-vo", "x"}, {.output = "x", .verbose = true}},
        {{"-vox"}, {.output = "x", .verbose = true}},
        {{"-vfplain"}, {.verbose = true, .format = "plain", .format_seen = 1}},
        // An optional value is never taken from the next word.
        {{"-f", "plain"}, {.format = "keep", .format_seen = 1}},
        {{"--format"}, {.format = "keep", .format_seen = 1}},
        {{"--format=", "-v"}, {.verbose = true, .format = "", .format_seen = 1}},
        {{"--format=a", "-fb"}, {.format = "b", .format_seen = 2}},
        {{"-r", "2.5"}, {.rate = 2.5f}},
        {{"--rate=-3"}, {.rate = -3.0f}},
        {{"-"}, {}},
        {{"word", "-v", "other"}, {.verbose = true}},
        {{"--", "-v", "--bogus"}, {}},
    };
    // A new parser for each case, because the bool store can set verbose to true but not back to
    // false.
    for (const Case &c : cases) {
        Parser fresh;
        parse(fresh.getopt, c.words);
        EXPECT_EQ(fresh.values, c.expected)
            << c.words.size() << " words, first " << (c.words.empty() ? "" : c.words[0]);
    }
}

TEST(GetOpt, CountsEveryTimeAnOptionIsSeen)
{
    Parser parser;
    GetOpt &getopt = parser.getopt;
    Values &values = parser.values;
    unsigned bound = 99;
    // Declares "verbose" again, replacing the option from the fixture, to get hold of the Option
    // whose count is read below.
    GetOpt::Option &verbose = getopt.add_option(
        'v', "verbose", GetOpt::SimpleStore<bool>(values.verbose), GetOpt::NO_ARG);
    EXPECT_EQ(bound, 99u);
    verbose.bind_seen_count(bound);
    EXPECT_EQ(bound, 99u); // binding writes nothing

    // Two from "-vv" and one from "--verbose" make 3. The "v" in "-fv" is the value of format, so
    // it must not count as a fourth.
    parse(getopt, {"-vv", "--verbose", "-fv"});
    EXPECT_EQ(verbose.get_seen_count(), 3u);
    EXPECT_EQ(bound, 3u);
    EXPECT_EQ(values.format_seen, 1u);
    EXPECT_EQ(values.format, "v");
}

TEST(GetOpt, ReportsCommandLineErrorsWithTheUsage)
{
    // Options appear in declaration order after the built-in one, and the brackets in "[=ARG]"
    // mark a value that may be left out.
    const std::string usage =
        "Usage: prog [--help] [-o|--output=FILE] [-v|--verbose] [-f|--format[=ARG]] "
        "[-r|--rate=RATE]";
    struct Case {
        Words words;
        const char *message;
    };
    // The name ends at the first "=", so "--outputs=x" is reported without its value and "--=x" as
    // an empty name. "--verbose=" still counts as giving a value. Conversion errors use the long
    // name even for "-rabc". Words are handled in order, so "--bogus" fails before "--help" is
    // reached.
    const Case cases[] = {
        {{"-o"}, "-o requires an argument"},
        {{"-vo"}, "-o requires an argument"},
        {{"--output"}, "--output requires an argument"},
        {{"-x"}, "Unknown option -x"},
        {{"-vq"}, "Unknown option -q"},
        {{"--verb"}, "Unknown option --verb"},
        {{"--outputs=x"}, "Unknown option --outputs"},
        {{"--=x"}, "Unknown option --"},
        {{"--verbose=1"}, "--verbose takes no argument"},
        {{"--verbose="}, "--verbose takes no argument"},
        {{"--rate=abc"}, "Invalid argument for --rate (conversion of 'abc' to floating-point)"},
        {{"-rabc"}, "Invalid argument for --rate (conversion of 'abc' to floating-point)"},
        {{"--bogus", "--help"}, "Unknown option --bogus"},
    };
    for (const Case &c : cases) {
        Parser fresh;
        try {
            parse(fresh.getopt, c.words);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const usage_error &e) {
            EXPECT_STREQ(e.what(), c.message);
            // With usage being a std::string, this compares the text and not two pointers.
            EXPECT_EQ(e.get_help(), usage) << c.message;
        }
    }
}

// Nothing is rolled back: "-o kept" and the "v" of "-vq" are stored before "q" fails. "-r 2" comes
// after the error, so rate keeps its 1.
TEST(GetOpt, KeepsValuesStoredBeforeAnError)
{
    Parser parser;
    GetOpt &getopt = parser.getopt;
    Values &values = parser.values;
    EXPECT_THROW(parse(getopt, {"-o", "kept", "-vq", "-r", "2"}), usage_error);
    EXPECT_EQ(values, (Values{.output = "kept", .verbose = true}));
}

TEST(GetOpt, HelpSeenBeforeAnErrorWins)
{
    Parser parser;
    GetOpt &getopt = parser.getopt;
    Values &values = parser.values;
    // Required, yet missing from the word lists below: asking for help must also win over that
    // error.
    getopt.add_argument("input", GetOpt::SimpleStore<std::string>(values.output),
                        GetOpt::REQUIRED_ARG);
    for (const Words &words :
         {Words{"--help"}, Words{"--help", "--bogus"}, Words{"-v", "--help"}}) {
        try {
            parse(getopt, words);
            ADD_FAILURE() << "no help";
        } catch (const usage_error &e) {
            EXPECT_STREQ(e.what(), "Help for prog:");
            // Just the start is compared, which shows that help uses the compact usage; the tables
            // after it are checked in full elsewhere.
            EXPECT_TRUE(std::string(e.get_help())
                            .starts_with("\nUsage:\n  prog [options] <input>\n\nOptions:\n"));
        }
    }
}

// Both tables share one label column. The longest label, "-o, --output=FILE", has 17 characters,
// so with an indent of 2 and a gap of 2 the help texts start after 21. Labels without a short name
// are indented by 4 more to line up with the long names.
TEST(GetOpt, GeneratesTheHelpAndUsageOfTheExample)
{
    std::string output, input;
    bool verbose = false;
    GetOpt getopt;
    getopt.add_option('o', "output", GetOpt::SimpleStore<std::string>(output), GetOpt::REQUIRED_ARG)
        .set_help("Output file", "FILE");
    getopt.add_option(0, "verbose", GetOpt::SimpleStore<bool>(verbose), GetOpt::NO_ARG)
        .set_help("Be verbose");
    getopt.add_argument("input", GetOpt::SimpleStore<std::string>(input), GetOpt::REQUIRED_ARG)
        .set_help("Input file");

    try {
        parse(getopt, {"--help"});
        ADD_FAILURE() << "no help";
    } catch (const usage_error &e) {
        EXPECT_STREQ(e.what(), "Help for prog:");
        EXPECT_STREQ(e.get_help(), "\n"
                                   "Usage:\n"
                                   "  prog [options] <input>\n"
                                   "\n"
                                   "Options:\n"
                                   "      --help         Displays this help\n"
                                   "  -o, --output=FILE  Output file\n"
                                   "      --verbose      Be verbose\n"
                                   "\n"
                                   "Arguments:\n"
                                   "  <input>            Input file\n");
    }
    // Parses with the same object, so the help request of the previous parse must not carry over.
    // An error shows the full usage, where help showed "[options]".
    try {
        parse(getopt, {"--bogus"});
        ADD_FAILURE() << "no error";
    } catch (const usage_error &e) {
        EXPECT_STREQ(e.what(), "Unknown option --bogus");
        EXPECT_STREQ(e.get_help(), "Usage: prog [--help] [-o|--output=FILE] [--verbose] <input>");
    }
}

// When no option has a short name, the 4 columns for it are dropped. The longest label is then
// "--mode[=M]" with 10 characters, so "--help" is followed by 6 spaces.
TEST(GetOpt, GeneratesLabelsWithoutShortNamesOrArguments)
{
    std::string mode;
    std::vector<std::string> files;
    GetOpt getopt;
    getopt.add_option(0, "mode", GetOpt::SimpleStore<std::string>(mode), GetOpt::OPTIONAL_ARG)
        .set_help("Mode", "M");
    EXPECT_EQ(getopt.generate_help(), "Options:\n"
                                      "  --help      Displays this help\n"
                                      "  --mode[=M]  Mode\n");
    EXPECT_EQ(getopt.generate_usage("p", false), "p [--help] [--mode[=M]]");
    EXPECT_EQ(getopt.generate_usage("p", true), "p [options]");

    // Nothing is parsed in this test, so the argument can share its variable with the option.
    getopt.add_argument("first", GetOpt::SimpleStore<std::string>(mode), GetOpt::REQUIRED_ARG);
    getopt.add_argument("files", ListStore(files), GetOpt::OPTIONAL_ARG);
    // An optional list has its dots inside the brackets; a required one is written "<files> ...".
    EXPECT_EQ(getopt.generate_usage("p", true), "p [options] <first> [<files> ...]");
}

// Covers the declaration rules: first those for a single option or argument, then pairs of
// arguments where the first limits what may follow.
TEST(GetOpt, RejectsBadDeclarations)
{
    std::string text;
    std::vector<std::string> list;
    const GetOpt::SimpleStore<std::string> simple(text);
    const ListStore many(list);
    GetOpt getopt;
    EXPECT_THROW(getopt.add_option('x', "", simple, GetOpt::NO_ARG), std::invalid_argument);
    EXPECT_THROW(getopt.add_option('x', "x", many, GetOpt::OPTIONAL_ARG), std::invalid_argument);
    // The same names with a required value pass, so the refusal above was about the argument type.
    EXPECT_NO_THROW(getopt.add_option('x', "x", many, GetOpt::REQUIRED_ARG));
    EXPECT_THROW(getopt.add_argument("a", simple, GetOpt::NO_ARG), std::invalid_argument);

    struct Declaration {
        bool list;
        GetOpt::ArgType type;
    };
    struct Case {
        Declaration first;
        Declaration second;
        bool accepted;
    };
    // Words are handed out by position, so what follows a list has to take a fixed number of them.
    // After a list, a second list or an optional argument would leave open where the first one
    // ends.
    const Case cases[] = {
        {{false, GetOpt::OPTIONAL_ARG}, {false, GetOpt::OPTIONAL_ARG}, true},
        {{false, GetOpt::OPTIONAL_ARG}, {false, GetOpt::REQUIRED_ARG}, false},
        {{false, GetOpt::OPTIONAL_ARG}, {true, GetOpt::OPTIONAL_ARG}, false},
        {{true, GetOpt::REQUIRED_ARG}, {false, GetOpt::REQUIRED_ARG}, true},
        {{true, GetOpt::REQUIRED_ARG}, {false, GetOpt::OPTIONAL_ARG}, false},
        {{true, GetOpt::REQUIRED_ARG}, {true, GetOpt::REQUIRED_ARG}, false},
        {{false, GetOpt::REQUIRED_ARG}, {true, GetOpt::OPTIONAL_ARG}, true},
    };
    for (const Case &c : cases) {
        GetOpt fresh;
        // The return type has to be spelled out: deduction would drop the reference and try to
        // return the abstract Store by value. The cast gives both branches a common type, as the
        // two stores are related just through their base.
        const auto store = [&](const Declaration &d) -> const GetOpt::Store & {
            return d.list ? static_cast<const GetOpt::Store &>(many) : simple;
        };
        // The first declaration is valid in each case, so it stands outside the expectations; a
        // throw here would fail the test.
        fresh.add_argument("a", store(c.first), c.first.type);
        if (c.accepted)
            EXPECT_NO_THROW(fresh.add_argument("b", store(c.second), c.second.type));
        else
            EXPECT_THROW(fresh.add_argument("b", store(c.second), c.second.type),
                         std::invalid_argument);
    }
}

TEST(GetOpt, ReplacesOptionsWithTheSameName)
{
    bool mine = false;
    std::string a, b;
    GetOpt getopt;
    getopt.add_option('o', "output", GetOpt::SimpleStore<std::string>(a), GetOpt::REQUIRED_ARG);
    // Shares just the short name with "output", but the older option goes as a whole, including
    // its long name.
    getopt.add_option('o', "other", GetOpt::SimpleStore<std::string>(b), GetOpt::REQUIRED_ARG);
    // The built-in help can be replaced like other options; "--help" then sets the variable and no
    // longer throws.
    getopt.add_option(0, "help", GetOpt::SimpleStore<bool>(mine), GetOpt::NO_ARG).set_help("Mine");

    // The replaced entries are gone and the new ones stand in the order of their declaration. An
    // option without help text keeps the two spaces of the gap at the end of its line.
    EXPECT_EQ(getopt.generate_help(), "Options:\n"
                                      "  -o, --other=ARG  \n"
                                      "      --help       Mine\n");
    parse(getopt, {"--help", "-o", "x"});
    EXPECT_TRUE(mine);
    EXPECT_EQ(b, "x");
    // "output" went away with its short name, so the long form is now unknown.
    EXPECT_THROW(parse(getopt, {"--output=x"}), usage_error);
}

TEST(GetOpt, HandsPositionalWordsToArguments)
{
    struct Case {
        Words words;
        const char *error;
        std::string first;
        std::vector<std::string> middle;
        std::string last;
    };
    // The list takes what the arguments after it can spare: of "a b c d", "d" is kept for last and
    // middle gets "b" and "c". With "a b", the word kept for last leaves middle empty, hence the
    // error. A lone "-" is dropped, while a second "--" is an ordinary word.
    const Case cases[] = {
        {{"a", "b", "c", "d"}, nullptr, "a", {"b", "c"}, "d"},
        {{"a", "-", "b", "c"}, nullptr, "a", {"b"}, "c"},
        {{"a", "--", "-b", "--"}, nullptr, "a", {"-b"}, "--"},
        {{"a", "b"}, "middle is required", "a", {}, ""},
        // Fewer words than the arguments around the list.
        {{"a"}, "middle is required", "a", {}, ""},
        {{}, "first is required", "", {}, ""},
    };
    for (const Case &c : cases) {
        std::string first, last;
        std::vector<std::string> middle;
        GetOpt getopt;
        getopt.add_argument("first", GetOpt::SimpleStore<std::string>(first), GetOpt::REQUIRED_ARG);
        getopt.add_argument("middle", ListStore(middle), GetOpt::REQUIRED_ARG);
        getopt.add_argument("last", GetOpt::SimpleStore<std::string>(last), GetOpt::REQUIRED_ARG);
        try {
            parse(getopt, c.words);
            // Reached when nothing was thrown, so a case that expects an error fails here.
            EXPECT_EQ(c.error, nullptr);
        } catch (const usage_error &e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_STREQ(e.get_help(), "Usage: prog [--help] <first> <middle> ... <last>");
        }
        // Checked after errors too: first is stored before middle is found missing, and last is
        // then left untouched.
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(middle, c.middle);
        EXPECT_EQ(last, c.last);
    }
}

TEST(GetOpt, LeavesMissingOptionalArgumentsAndIgnoresExtraWords)
{
    // The starting text shows that a missing optional argument is not overwritten, not even with
    // an empty string.
    std::string in, out = "unchanged";
    float scale = 1;
    GetOpt getopt;
    getopt.add_argument("in", GetOpt::SimpleStore<std::string>(in), GetOpt::REQUIRED_ARG);
    getopt.add_argument("out", GetOpt::SimpleStore<std::string>(out), GetOpt::OPTIONAL_ARG);
    parse(getopt, {"a"});
    EXPECT_EQ(in, "a");
    EXPECT_EQ(out, "unchanged");
    // "d" has no argument to go to and is no error.
    parse(getopt, {"b", "c", "d"});
    EXPECT_EQ(in, "b");
    EXPECT_EQ(out, "c");

    // A failed conversion of an argument is reported by the argument's name, in other words than
    // for an option.
    GetOpt typed;
    typed.add_argument("scale", GetOpt::SimpleStore<float>(scale), GetOpt::REQUIRED_ARG);
    try {
        parse(typed, {"x"});
        ADD_FAILURE() << "no error";
    } catch (const usage_error &e) {
        EXPECT_STREQ(e.what(), "Invalid scale (conversion of 'x' to floating-point)");
    }
}

// The parser ignores the words left over, but tells its caller which they are, and how a word
// would have reached an option with an optional value that stood bare before it.
TEST(GetOpt, TellsTheWordsLeftOver)
{
    using LeftOvers = std::vector<std::pair<std::string, std::string>>;
    // The joined form puts the whole option word before the value, so "-vf" and "x" give "-vfx",
    // and a long name gets "=" in between. Just the word directly after the bare option has one:
    // "y" in "--format x y" does not, and a "--" or "-" in between also ends it. An empty word has
    // none.
    const struct {
        Words words;
        LeftOvers left_over;
    } cases[] = {
        {{}, {}},
        {{"a", "-v", "b"}, {{"a", ""}, {"b", ""}}},
        {{"--format", "x", "y"}, {{"x", "--format=x"}, {"y", ""}}},
        {{"-f", "x"}, {{"x", "-fx"}}},
        {{"-vf", "x"}, {{"x", "-vfx"}}},
        {{"-f", ""}, {{"", ""}}},
        // Given a value, or taking none, or a required one: nothing to join.
        {{"--format=a", "x"}, {{"x", ""}}},
        {{"-fv", "x"}, {{"x", ""}}},
        {{"-v", "x"}, {{"x", ""}}},
        {{"-o", "x", "y"}, {{"y", ""}}},
        {{"--format", "--", "x"}, {{"x", ""}}},
        {{"-f", "-", "x"}, {{"x", ""}}},
    };
    for (const auto &c : cases) {
        Parser p;
        parse(p.getopt, c.words);
        // LeftOver has no comparison operator, so its fields are copied into pairs, which do.
        LeftOvers left_over;
        for (const GetOpt::LeftOver &word : p.getopt.get_left_over())
            left_over.emplace_back(word.word, word.joined);
        EXPECT_EQ(left_over, c.left_over) << (c.words.empty() ? "" : c.words[0]);
    }

    // Only what no argument took; none after an error.
    std::string in;
    GetOpt getopt;
    getopt.add_argument("in", GetOpt::SimpleStore<std::string>(in), GetOpt::OPTIONAL_ARG);
    parse(getopt, {"a", "b"});
    // Stops the test on a wrong size, since indexing an empty vector below would be undefined.
    ASSERT_EQ(getopt.get_left_over().size(), 1u);
    EXPECT_EQ(getopt.get_left_over()[0].word, "b");
    // "d" would have been left over had the parse succeeded, and "b" remains from the one before;
    // the error must leave neither.
    EXPECT_THROW(parse(getopt, {"c", "d", "--bogus"}), usage_error);
    EXPECT_TRUE(getopt.get_left_over().empty());
}

TEST(GetOpt, TreatsAMissingProgramNameAsEmpty)
{
    GetOpt getopt;
    // The null at the front stands for the program name. A count of 2 keeps the parser away from
    // the null at the end.
    const char *null_name[] = {nullptr, "--bogus", nullptr};
    try {
        getopt(2, null_name);
        ADD_FAILURE() << "no error";
    } catch (const usage_error &e) {
        // The two spaces are the ones on either side of the empty name.
        EXPECT_STREQ(e.get_help(), "Usage:  [--help]");
    }
    // A count of 0 means there is not even a name to read; with no arguments declared, nothing is
    // missing either.
    EXPECT_NO_THROW(getopt(0, null_name));
    const char *help[] = {nullptr, "--help"};
    try {
        getopt(2, help);
        ADD_FAILURE() << "no help";
    } catch (const usage_error &e) {
        EXPECT_STREQ(e.what(), "Help for :");
    }
}

TEST(GetOpt, PassesOnExceptionsOfOtherTypes)
{
    // Not derived from std::exception, so it can pass through the parser neither wrapped as a
    // usage_error nor caught by a handler for standard exceptions.
    struct Odd {};
    struct OddStore : GetOpt::Store {
        OddStore *clone() const override { return new OddStore(*this); }
        bool is_list() const override { return false; }
        void store() override { throw Odd(); }
        void store(const std::string &) override { throw Odd(); }
    };
    GetOpt getopt;
    // NO_ARG makes "-x" call the store() without a value. The temporary may go at once, as the
    // parser works on its clone.
    getopt.add_option('x', "odd", OddStore(), GetOpt::NO_ARG);
    EXPECT_THROW(parse(getopt, {"-x"}), Odd);
}

} // namespace
} // namespace Qor
