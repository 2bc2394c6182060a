/*
 * Tests how a loader chooses an action, converts arguments, descends into blocks and reports
 * errors, for text and in places for the binary form. Most tests pass a short text to load_text,
 * which returns the error's message or an empty string, and then look at the object that was
 * filled. Small loader classes defined here record what ran, when finish came or what position an
 * action saw. The expected messages begin with the source name and line, so moving a newline in a
 * test's text changes the expected result.
 */
#include "core/key_error.h"
#include "core/type_mismatch.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/data_error.h"
#include "datafile/derivedobjectloader.h"
#include "datafile/loadabletyperegistry.h"
#include "datafile/loader.h"
#include "datafile/objectloader.h"
#include "datafile/parser.h"
#include "datafile/testwriter.h"
#include "io/base.h"
#include "io/memory.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

enum class Shape { ROUND, SQUARE };

// Converts the word of a Shape argument. The lexical_error thrown for an unknown word turns up,
// with its position added, in the ConversionErrors test.
void operator>>(const LexicalConverter &conv, Shape &shape)
{
    if (conv.get() == "round")
        shape = Shape::ROUND;
    else if (conv.get() == "square")
        shape = Shape::SQUARE;
    else
        throw lexical_error(format("conversion of '%s' to Shape", conv.get()));
}

// Loads a text; the error's text, or empty when it loaded.
std::string load_text(Loader &loader, const std::string &text)
{
    // The parser reads from memory, so memory is declared first and outlives it. The name "t" is
    // the prefix of the expected errors, as in "t:1:".
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "t");
    try {
        loader.load(parser);
        return "";
    } catch (const data_error &e) {
        // Other exceptions pass through to the test, so an error that was not turned into a
        // data_error can't be taken for one.
        return e.what();
    }
}

// Records which of its actions ran.
class Recorder : public Loader {
public:
    // Stays empty when no action ran, which is how an ignored statement is told from one that was
    // handled.
    std::string ran;

    // Binds "k" to the function with the given signature. An empty string means no arguments and
    // "*" the null action; a string not listed binds nothing.
    void bind(const std::string &action)
    {
        if (action.empty())
            add("k", &Recorder::none);
        else if (action == "*")
            add("k", nullptr);
        else if (action == "f")
            add("k", &Recorder::f);
        else if (action == "i")
            add("k", &Recorder::i);
        else if (action == "s")
            add("k", &Recorder::s);
        else if (action == "e")
            add("k", &Recorder::e);
        else if (action == "ff")
            add("k", &Recorder::ff);
        else if (action == "f*")
            add("k", &Recorder::f_list);
        else if (action == "i*")
            add("k", &Recorder::i_list);
    }

private:
    // Writes "()" and not an empty string, which would look like an ignored statement.
    void none() { ran = "()"; }
    void f(double) { ran = "f"; }
    void i(long) { ran = "i"; }
    void s(const std::string &) { ran = "s"; }
    void e(Shape) { ran = "e"; }
    void ff(float, float) { ran = "ff"; }
    void f_list(const std::vector<float> &) { ran = "f*"; }
    void i_list(const std::vector<int> &) { ran = "i*"; }
};

// The table pins the ranking of the fits. For "k 1 2;" the action ff fits with integers for floats
// (2) and beats f*, a list of floats given integers (1). The null action lies between the two: for
// "k 1;" it loses to f but wins over f*. An empty argument list fits both f* and i*, and f* is
// expected whatever the order of binding.
TEST(LoaderTest, ChoiceOfActionBySignature)
{
    struct Case {
        std::vector<std::string> actions;
        std::string text;
        std::string expected; // the action that ran, "ignored", or the error
    } cases[] = {
        {{"ff", "f*"}, "k 1.0 2.0;", "ff"},
        {{"ff", "f*"}, "k 1 2;", "ff"},
        {{"ff", "f*"}, "k 1 2.0 3;", "f*"},
        {{"ff", "f*"}, "k;", "f*"},
        {{"i", "f"}, "k 1;", "i"},
        {{"i", "f"}, "k 1.5;", "f"},
        {{"f*", "i*"}, "k;", "f*"},
        {{"i*", "f*"}, "k 1 2;", "i*"},
        {{"f*"}, "k 1 2.5;", "f*"},
        {{"*"}, "k 1 \"x\" { whatever; };", "ignored"},
        {{"*", "f"}, "k 1.5;", "f"},
        {{"*", "f"}, "k 1;", "f"},
        {{"*", "f*"}, "k 1;", "ignored"},
        {{"*", "s"}, "k \"x\";", "s"},
        {{"*", "s"}, "k 1 2;", "ignored"},
        {{""}, "k;", "()"},
        {{"", "s"}, "k \"x\";", "s"},
        {{"e"}, "k round;", "e"},
        {{"e"}, "k \"round\";", "t:1: Qor::DataFile::invalid_signature (k s)"},
        {{"f"}, "k \"x\";", "t:1: Qor::DataFile::invalid_signature (k s)"},
        {{""}, "k 1;", "t:1: Qor::DataFile::invalid_signature (k i)"},
        {{"f"}, "\nother 1;", "t:2: Qor::DataFile::unknown_keyword (other)"},
    };
    for (const Case &c : cases) {
        // A new recorder for each case, so that neither bindings nor the last result carry over.
        Recorder recorder;
        for (const std::string &action : c.actions)
            recorder.bind(action);
        std::string error = load_text(recorder, c.text);
        // An error comes first; with no error and nothing recorded, the statement was accepted and
        // ignored.
        std::string result = !error.empty()         ? error
                             : recorder.ran.empty() ? "ignored"
                                                    : recorder.ran;
        EXPECT_EQ(result, c.expected) << "statement: " << c.text;
    }
}

class Counted : public LoaderAction {
public:
    // Raised by the constructor and lowered by the destructor, so a leak or a missed deletion
    // shows in the count.
    static int alive;
    explicit Counted(std::string *log, std::string text)
        : log_(log)
        , text_(std::move(text))
    {
        ++alive;
    }
    ~Counted() override { --alive; }
    // Both overloads log the same text, so the test doesn't depend on whether the loader passes a
    // statement or stored arguments.
    void execute(Loader &, const Statement &) const override { *log_ = text_; }
    void execute(Loader &, const ArgumentStore &) const override { *log_ = text_; }
    // The fixed signature makes two of these under one keyword collide, which is what sets off the
    // replacement.
    std::string get_signature() const override { return "i"; }

private:
    std::string *log_;
    std::string text_;
};
int Counted::alive = 0;

TEST(LoaderTest, ReplacingAnActionDeletesTheOldOne)
{
    std::string log;
    {
        Loader loader;
        loader.add("k", new Counted(&log, "first"));
        loader.add("k", new Counted(&log, "second"));
        // The first action is already deleted at the replacement, not just when the loader goes.
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(load_text(loader, "k 1;"), "");
        EXPECT_EQ(log, "second");
    }
    // The loader's destructor has deleted the action that was left.
    EXPECT_EQ(Counted::alive, 0);
}

struct Thing {
    int count = 0;
    unsigned limit = 0;
    signed char small = 0;
    float scale = 0;
    std::string name;
    bool on = false;
    Shape shape = Shape::ROUND;
    double width = 0, height = 0;
    std::vector<unsigned> list;
    std::vector<Thing> children;

    class Loader : public ObjectLoader<Thing> {
    public:
        int finished = 0;
        // Starts at -1, so a finish that never ran differs from one that saw a count of 0.
        int count_when_finished = -1;
        std::string where;

        explicit Loader(Thing &t)
            : ObjectLoader<Thing>(t)
        {
            add("count", &Thing::count);
            add("limit", &Thing::limit);
            add("small", &Thing::small);
            add("scale", &Thing::scale);
            add("name", &Thing::name);
            add("on", &Thing::on);
            add("shape", &Thing::shape);
            add("size", &Thing::width, &Thing::height);
            add("list", &Loader::set_list);
            add("child", &Loader::child);
            add("where", &Loader::locate);
        }

    private:
        void finish() override
        {
            ++finished;
            // Taken inside finish, so a test can tell that the statements had been applied by
            // then.
            count_when_finished = obj->count;
        }
        void set_list(const std::vector<unsigned> &l) { obj->list = l; }
        void child()
        {
            // The child is filled as a local and appended after its block has loaded. An error in
            // the block leaves through load_sub, so a half-loaded child is not added.
            Thing thing;
            Loader sub(thing);
            load_sub(sub);
            // load_sub finishes the inner loader itself, and does so once.
            EXPECT_EQ(sub.finished, 1);
            obj->children.push_back(thing);
        }
        void locate() { where = get_source() + " " + get_keyword(); }
    };
};

// Takes the ends of the ranges: 4294967295 is the largest 32-bit unsigned value and -128 the
// smallest signed char. It also gives integers to float members, as in "scale 2" and the mixed
// "size 1 2.5", and an empty list.
TEST(LoaderTest, ArgumentConversions)
{
    Thing thing;
    Thing::Loader loader(thing);
    EXPECT_EQ(load_text(loader, "count 7; limit 4294967295; small -128; scale 2; name \"n\";"
                                "on true; shape square; size 1 2.5; list;"),
              "");
    EXPECT_EQ(thing.count, 7);
    EXPECT_EQ(thing.limit, 4294967295u);
    EXPECT_EQ(thing.small, -128);
    EXPECT_EQ(thing.scale, 2.0f);
    EXPECT_EQ(thing.name, "n");
    EXPECT_TRUE(thing.on);
    EXPECT_EQ(thing.shape, Shape::SQUARE);
    EXPECT_EQ(thing.width, 1.0);
    EXPECT_EQ(thing.height, 2.5);
    EXPECT_TRUE(thing.list.empty());
    EXPECT_EQ(loader.finished, 1);
    EXPECT_EQ(loader.count_when_finished, 7);

    // A loader can be used again: the second load changes just the list and finishes a second
    // time.
    EXPECT_EQ(load_text(loader, "list 3 1 2;"), "");
    EXPECT_EQ(thing.list, (std::vector<unsigned>{3, 1, 2}));
    EXPECT_EQ(loader.finished, 2);
}

// Two kinds of failure. A wrong letter, such as a float for count, finds no action and gives
// invalid_signature with the letters received. A fitting letter whose value can't be converted
// gives lexical_error: 4294967296 is one too many for 32 bits, and -2147483649 is one below the
// smallest 32-bit integer.
TEST(LoaderTest, ConversionErrors)
{
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"count 2.5;", "t:1: Qor::DataFile::invalid_signature (count f)"},
        {"list 1.5;", "t:1: Qor::DataFile::invalid_signature (list f)"},
        {"shape \"round\";", "t:1: Qor::DataFile::invalid_signature (shape s)"},
        {"shape hexagon;", "t:1: Qor::lexical_error (conversion of 'hexagon' to Shape)"},
        {"limit -2147483649;",
         "t:1: Qor::lexical_error (conversion of '-2147483649' to 32-bit integer)"},
        {"limit 4294967296;",
         "t:1: Qor::lexical_error (conversion of '4294967296' to 32-bit integer)"},
        {"small 256;", "t:1: Qor::lexical_error (conversion of '256' to 8-bit integer)"},
        {"count -2147483649;",
         "t:1: Qor::lexical_error (conversion of '-2147483649' to 32-bit integer)"},
        {"list 1 4294967296;",
         "t:1: Qor::lexical_error (conversion of '4294967296' to 32-bit integer)"},
        {"size 1 x;", "t:1: Qor::DataFile::invalid_signature (size ie)"},
    };
    for (const Case &c : cases) {
        Thing thing;
        Thing::Loader loader(thing);
        EXPECT_EQ(load_text(loader, c.text), c.expected);
        // A failed conversion must leave the member as it was. In "list 1 4294967296;" the first
        // item is good, yet the list stays empty.
        EXPECT_EQ(thing.limit, 0u);
        EXPECT_TRUE(thing.list.empty());
    }
}

TEST(LoaderTest, HeldTypeIsChecked)
{
    // A statement built by hand whose letter does not match what its value holds.
    Statement block;
    Statement &bad = block.sub.emplace_back("count");
    // No parser sets the position here, so it is given by hand; the error must start with
    // "hand:3:".
    bad.source = "hand";
    bad.line = 3;
    // The letter i fits the action of count, so the mismatch comes to light when the value is read
    // as an integer, not in the choice of the action.
    bad.args.push_back(Value{'i', Variant(std::string("7"))});
    Thing thing;
    Thing::Loader loader(thing);
    try {
        loader.load(block);
        FAIL() << "a string was read as an integer";
    } catch (const data_error &e) {
        // 37 is the length of the expected prefix; the rest of the message is not compared.
        EXPECT_EQ(std::string(e.what()).substr(0, 37), "hand:3: Qor::type_mismatch (expected:");
    }

    // An action run for a loader of another class.
    Loader plain;
    // The function may be null because it isn't reached: plain is no Thing::Loader, and the cast
    // throws first.
    LoaderFunc<Thing::Loader> action(nullptr);
    EXPECT_THROW(action.execute(plain, Statement("x")), std::bad_cast);
}

TEST(LoaderTest, BlocksAndTheirErrors)
{
    Thing thing;
    Thing::Loader loader(thing);
    // The loader for child binds child again, so blocks nest to any depth; two levels are checked
    // here.
    EXPECT_EQ(load_text(loader, "child {\n count 1;\n child { count 2; };\n};\n"), "");
    ASSERT_EQ(thing.children.size(), 1u);
    EXPECT_EQ(thing.children[0].count, 1);
    ASSERT_EQ(thing.children[0].children.size(), 1u);
    EXPECT_EQ(thing.children[0].children[0].count, 2);

    // The innermost statement names the error's line.
    Thing other;
    Thing::Loader other_loader(other);
    EXPECT_EQ(load_text(other_loader, "count 1;\nchild {\n count 1;\n child {\n\n bogus;\n};\n};"),
              "t:6: Qor::DataFile::unknown_keyword (bogus)");
    // Statements before the error took effect.
    EXPECT_EQ(other.count, 1);
    // An error ends the load before finish, so finish can rely on all statements having been
    // applied.
    EXPECT_EQ(other_loader.finished, 0);
}

// Memory running out is no fault of the data: a caller catches it as std::bad_alloc, whether it
// comes from a statement of a file, of a block or of the binary form.
TEST(LoaderTest, RunningOutOfMemoryIsNoDataError)
{
    class Exhausting : public Loader {
    public:
        Exhausting()
        {
            add("k", &Exhausting::exhaust);
            add("child", &Exhausting::child);
        }

    private:
        void exhaust() { throw std::bad_alloc(); }
        // Loads its block with a loader of the same class, so the exception also has to cross
        // load_sub unchanged.
        void child()
        {
            Exhausting sub;
            load_sub(sub);
        }
    };
    TestWriter binary;
    binary.define(1, "k", "");
    // Statement number 1, which has no arguments, with a count of 0 sub-statements.
    binary.integer(1).integer(0);
    for (const std::string &data :
         {std::string("k;"), std::string("child {\n k;\n};"), binary.bytes}) {
        Exhausting loader;
        IO::Memory memory(data.data(), data.size());
        Parser parser(memory, "t");
        // A bad_alloc wrapped in a data_error would be of another type and fail this check.
        EXPECT_THROW(loader.load(parser), std::bad_alloc) << data;
    }
}

// Completing the object can fail on the data, as a program's link does: the error names where
// the object ends, the file's end or the statement whose block it is.
TEST(LoaderTest, FinishingErrorsNameTheEndOfTheObject)
{
    class Refusing : public Loader {
    public:
        Refusing() { add("k", &Refusing::ignore); }

    private:
        void ignore() {}
        // Throws on each load, so an error here comes from the end of the object and not from a
        // statement.
        void finish() override { throw error_at_end(std::invalid_argument("incomplete")); }
    };
    Refusing refusing;
    EXPECT_EQ(load_text(refusing, "k;\nk;\n"), "t:3: std::invalid_argument (incomplete)");
    try {
        // Loading a statement runs its sub-statements, not the statement itself. The end of the
        // object is then the block's own position, s:7; the inner statement is given none.
        Statement block("k");
        block.source = "s";
        block.line = 7;
        block.sub.emplace_back("k");
        refusing.load(block);
        FAIL() << "finished";
    } catch (const data_error &e) {
        EXPECT_STREQ(e.what(), "s:7: std::invalid_argument (incomplete)");
    }
}

TEST(LoaderTest, CurrentStatement)
{
    Thing thing;
    Thing::Loader loader(thing);
    EXPECT_EQ(load_text(loader, "where;"), "");
    EXPECT_EQ(loader.where, "t where");
    try {
        // The load above is over, so its statement must no longer be current.
        loader.get_source();
        FAIL() << "a source outside an action";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "no current statement");
    }
    Thing::Loader sub(thing);
    // Without a running action there is no block to hand on.
    EXPECT_THROW(loader.load_sub(sub), std::logic_error);
}

// The position that an action sees is the one its errors name, in both forms.
TEST(LoaderTest, PositionOfTheRunningStatement)
{
    class Positions : public Loader {
    public:
        Positions() { add("k", &Positions::record); }
        std::vector<std::string> seen;

    private:
        void record()
        {
            const Position position = get_position();
            seen.push_back(position.source + ":" + std::to_string(position.line));
        }
    };
    Positions text;
    EXPECT_EQ(load_text(text, "k;\n\nk { };"), "");
    EXPECT_EQ(text.seen, (std::vector<std::string>{"t:1", "t:3"}));
    Positions binary;
    EXPECT_EQ(load_text(binary, TestWriter().define(1, "k", "").integer(1).integer(0).bytes), "");
    // The single statement follows one definition, and its position is expected to be 2.
    EXPECT_EQ(binary.seen, (std::vector<std::string>{"t:2"}));
    // The position is gone once loading has ended, in direct loading too.
    EXPECT_THROW(binary.get_position(), std::logic_error);
}

// Delivers its text, then has nothing more without reaching its end, as a non-blocking pipe.
class OpenEnded : public IO::Base {
public:
    explicit OpenEnded(std::string text)
        : text_(std::move(text))
    {}
    void set_block(bool) override {}
    void set_inherit(bool) override {}
    // There is no system handle behind this stream, so a request for one is an error.
    const IO::Handle &get_handle(IO::Mode) override { throw std::logic_error("no handle"); }

protected:
    unsigned do_write(const char *, unsigned) override { return 0; }
    unsigned do_read(char *data, unsigned size) override
    {
        // Hands out what is left, up to size. taken_ never passes the length of the text, so the
        // subtraction can't wrap; once all is taken, n is 0. The template argument is spelled out
        // because the two operands may differ in type.
        unsigned n = std::min<std::size_t>(size, text_.size() - taken_);
        text_.copy(data, n, taken_);
        taken_ += n;
        return n;
    }

private:
    std::string text_;
    std::size_t taken_ = 0;
};

TEST(LoaderTest, LoadingEndsWithTheStatements)
{
    OpenEnded stream("count 3;");
    Parser parser(stream, "pipe");
    Thing thing;
    Thing::Loader loader(thing);
    // Must return after the last statement although the stream never signals its end; waiting for
    // that signal would hang here.
    loader.load(parser);
    EXPECT_EQ(thing.count, 3);
    EXPECT_EQ(loader.finished, 1);
}

class Checked : public Loader {
public:
    explicit Checked(bool check)
    {
        add("k", &Checked::ignore);
        set_sub_statement_check(check);
    }
    // Leaves the block of its statement unloaded, which is what the check looks for.
    void ignore() {}
};

TEST(LoaderTest, IgnoredBlocks)
{
    Checked unchecked(false);
    // a and b are bound nowhere, yet there is no unknown_keyword error, because the block is never
    // loaded.
    EXPECT_EQ(load_text(unchecked, "k { a; b; };"), "");
    Checked checked(true);
    // An empty block loses nothing when ignored, so it passes even with the check on.
    EXPECT_EQ(load_text(checked, "k {};"), "");
    EXPECT_EQ(load_text(checked, "k { a; };"), "t:1: std::logic_error (substatements ignored)");
}

TEST(LoaderTest, AuxiliaryLoaders)
{
    Thing thing;
    Thing::Loader aux(thing);
    Recorder recorder;
    recorder.bind("s");
    // The recorder doesn't own aux, which is declared before it and so outlives it.
    recorder.add_auxiliary_loader(&aux);
    EXPECT_EQ(load_text(recorder, "k \"x\"; count 3;"), "");
    EXPECT_EQ(recorder.ran, "s");
    // The recorder has no action for count, so aux ran its own and wrote to the object that aux
    // was made for.
    EXPECT_EQ(thing.count, 3);
    // Unknown to both loaders; the error is the same as without an auxiliary loader.
    EXPECT_EQ(load_text(recorder, "nothing;"), "t:1: Qor::DataFile::unknown_keyword (nothing)");
}

struct Base {
    int base_value = 0;
    virtual ~Base() = default;

    class Loader : public ObjectLoader<Base> {
    public:
        explicit Loader(Base &b)
            : ObjectLoader<Base>(b)
        {
            add("base", &Base::base_value);
        }
    };
};

struct Derived : Base {
    std::string label;

    // The base loader's constructor binds its keywords to the same object before this one adds its
    // own.
    class Loader : public DerivedObjectLoader<Derived, Base::Loader> {
    public:
        explicit Loader(Derived &d)
            : DerivedObjectLoader<Derived, Base::Loader>(d)
        {
            add("label", &Derived::label);
            add("both", &Loader::both);
        }

    private:
        void both(int b, const std::string &l)
        {
            // obj points to the Derived object here, so one action can set members of both
            // classes.
            obj->base_value = b;
            obj->label = l;
        }
    };
};

TEST(LoaderTest, DerivedLoaderKeepsBaseKeywords)
{
    Derived derived;
    Derived::Loader loader(derived);
    EXPECT_EQ(load_text(loader, "base 4; label \"d\";"), "");
    EXPECT_EQ(derived.base_value, 4);
    EXPECT_EQ(derived.label, "d");
    EXPECT_EQ(load_text(loader, "both 5 \"e\";"), "");
    EXPECT_EQ(derived.base_value, 5);
    EXPECT_EQ(derived.label, "e");
}

// Items by name, as a collection hands them out.
struct Shelf {
    // A map keeps its elements in place as others are added, so pointers taken to them stay good.
    std::map<std::string, Thing> things;

    template <typename T>
    T &get(const std::string &name)
    {
        // Looks the name up with find and not with operator[], which would create a missing item
        // instead of reporting it.
        auto it = things.find(name);
        if (it == things.end())
            throw key_error(name);
        return it->second;
    }
};

struct User {
    // Points into the shelf and owns nothing, so the shelf has to outlive its use.
    Thing *thing = nullptr;

    class Loader : public CollectionObjectLoader<User, Shelf> {
    public:
        using CollectionObjectLoader<User, Shelf>::CollectionObjectLoader;
        Loader(User &u, Shelf &s)
            : CollectionObjectLoader<User, Shelf>(u, s)
        {
            bind();
        }
        // Leaves out the collection; the test for no_collection needs such a loader.
        explicit Loader(User &u)
            : CollectionObjectLoader<User, Shelf>(u)
        {
            bind();
        }

    private:
        // The member is a pointer while the statement gives a string: the string is the name under
        // which the collection is asked for the item.
        void bind() { add("thing", &User::thing); }
    };
};

TEST(LoaderTest, ItemsFromTheCollection)
{
    Shelf shelf;
    shelf.things["lamp"].count = 9;
    User user;
    User::Loader loader(user, shelf);
    EXPECT_EQ(load_text(loader, "thing \"lamp\";"), "");
    ASSERT_NE(user.thing, nullptr);
    EXPECT_EQ(user.thing->count, 9);

    // A failed lookup leaves the pointer at the lamp found before.
    EXPECT_EQ(load_text(loader, "thing \"sofa\";"), "t:1: Qor::key_error (\"sofa\")");
    EXPECT_EQ(user.thing->count, 9);

    User direct;
    User::Loader direct_loader(direct, shelf);
    EXPECT_EQ(
        load_text(direct_loader,
                  TestWriter().define(1, "thing", "s").integer(1).string("lamp").integer(0).bytes),
        "");
    // Text and binary form yield the same address: the shelf's own item, not a copy.
    EXPECT_EQ(direct.thing, user.thing);

    User lonely;
    // Building a loader without a collection is allowed; the error comes with the first statement
    // that needs an item.
    User::Loader without(lonely);
    EXPECT_EQ(load_text(without, "thing \"lamp\";"),
              "t:1: Qor::DataFile::no_collection (Qor::DataFile::(anonymous namespace)::User)");
}

struct Alpha {
    static constexpr const char *name = "Alpha";
};
struct Beta {
    static constexpr const char *name = "Beta";
};

class Maker : public Loader {
public:
    // Gives the member function to bind for a type T, so that a keyword registered for T ends up
    // calling make<T>.
    struct AddType {
        template <typename T>
        static auto function()
        {
            return &Maker::make<T>;
        }
    };
    using Registry = LoadableTypeRegistry<Maker, AddType>;

    std::vector<std::string> made;

    // Takes over the keywords once, at construction, so the types are registered before a maker is
    // built.
    explicit Maker(const Registry &registry) { registry.add_all(*this); }

    template <typename T>
    void make()
    {
        made.push_back(T::name);
    }
};

TEST(LoaderTest, TypeRegistry)
{
    Maker::Registry registry;
    registry.register_type<Beta>("beta");
    registry.register_type<Alpha>("alpha");
    try {
        // The keyword alone decides: it is refused although the type differs from the one
        // registered before.
        registry.register_type<Beta>("alpha");
        FAIL() << "a keyword was registered twice";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"alpha\"");
    }

    Maker maker(registry);
    // alpha still makes an Alpha, so the refused registration changed nothing.
    EXPECT_EQ(load_text(maker, "beta; alpha; beta;"), "");
    EXPECT_EQ(maker.made, (std::vector<std::string>{"Beta", "Alpha", "Beta"}));
    // make takes no arguments, so the keyword is known but an integer after it doesn't fit.
    EXPECT_EQ(load_text(maker, "alpha 1;"), "t:1: Qor::DataFile::invalid_signature (alpha i)");
}

} // namespace
} // namespace Qor::DataFile
