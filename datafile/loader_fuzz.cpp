// Data files of any form loaded by a loader with keywords of every argument type and nested
// blocks: directly (the binary form hands arguments straight to the actions) and by statements.
// Every error must reach the caller as a data_error, and none may come from a broken internal
// assumption (a std::logic_error or the like); every argument of a statement must hold the
// type its signature letter names.

#include "datafile/data_error.h"
#include "datafile/objectloader.h"
#include "datafile/parser.h"
#include "datafile/symbol.h"
#include "io/memory.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Qor::DataFile;

enum class Kind { PLAIN, FANCY };

void operator>>(const Qor::LexicalConverter &conv, Kind &kind)
{
    if (conv.get() == "plain")
        kind = Kind::PLAIN;
    else if (conv.get() == "fancy")
        kind = Kind::FANCY;
    else
        throw Qor::lexical_error("conversion to Kind");
}

struct Part {
    std::string name;
    int count = 0;
    unsigned limit = 0;
    signed char small = 0;
    long big = 0;
    float scale = 0;
    double weight = 0;
    bool on = false;
    Kind kind = Kind::PLAIN;
    std::vector<float> values;
    std::vector<int> numbers;
    std::vector<std::string> names;
    std::string note;
    std::vector<Part> children;

    class Loader : public ObjectLoader<Part> {
    public:
        explicit Loader(Part &p)
            : ObjectLoader<Part>(p)
        {
            add("name", &Part::name);
            add("count", &Part::count);
            add("limit", &Part::limit);
            add("small", &Part::small);
            add("big", &Part::big);
            add("scale", &Part::scale);
            add("weight", &Part::weight);
            add("size", &Part::count, &Part::weight);
            add("on", &Part::on);
            add("kind", &Part::kind);
            add("values", &Loader::values);
            add("numbers", &Loader::set_numbers);
            add("names", &Loader::set_names);
            add("note", &Loader::set_note);
            add("child", &Loader::child);
            add("child", &Loader::unnamed_child);
            add("skip", &Loader::skip);
            add("ignored", nullptr);
            add("where", &Loader::where);
        }

    private:
        void values(const std::vector<float> &v) { obj->values = v; }
        void set_numbers(const std::vector<int> &v) { obj->numbers = v; }
        void set_names(const std::vector<std::string> &v) { obj->names = v; }
        void set_note(const std::string &text, int n, float f, bool b, Kind k)
        {
            obj->note = text + std::to_string(n) + std::to_string(f) + std::to_string(b) +
                        std::to_string(static_cast<int>(k));
        }
        void child(const std::string &name)
        {
            Part part;
            part.name = name;
            Loader sub(part);
            load_sub(sub);
            obj->children.push_back(part);
        }
        void unnamed_child() { child(std::string()); }
        void skip() {}
        void where() { obj->note = get_source() + get_keyword(); }
    };
};

// A data_error that wraps a logic error (an index out of range, a failed internal check)
// points at a fault, not at bad data.
void check(const data_error &e)
{
    // "source: cause" or "source:line: cause"
    std::string message = e.what();
    if (message.rfind(e.get_source() + ":", 0) != 0)
        return;
    std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return;
    std::string cause = message.substr(space + 1);
    // A bad escape in a string, of the text or JSON form, is the one logic error that bad data
    // may cause.
    if (cause == "std::invalid_argument (c_unescape)" ||
        cause == "std::invalid_argument (JsonParser::unescape)")
        return;
    for (const char *fault : {"std::logic_error", "std::out_of_range", "std::length_error",
                              "std::invalid_argument", "std::domain_error", "std::bad_"}) {
        if (cause.rfind(fault, 0) == 0)
            Qor::fuzz_fail("fault reported as a data error: %s", message.c_str());
    }
}

void check(const Statement &st)
{
    for (const Value &arg : st.args) {
        // value<T>() throws type_mismatch, which escapes as a finding.
        switch (arg.signature) {
        case 'i': arg.value.value<long>(); break;
        case 'f': arg.value.value<double>(); break;
        case 's': arg.value.value<std::string>(); break;
        case 'b': arg.value.value<bool>(); break;
        case 'e': arg.value.value<Symbol>(); break;
        default:
            Qor::fuzz_fail("%s: argument %td of \"%s\" has the signature %d",
                           st.get_location().c_str(), &arg - st.args.data(),
                           Qor::c_escape(st.keyword).c_str(), arg.signature);
        }
    }
    for (const Statement &sub : st.sub)
        check(sub);
}

void load_directly(const uint8_t *data, size_t size)
{
    Qor::IO::Memory memory(reinterpret_cast<const char *>(data), size);
    try {
        Parser parser(memory, "f");
        Part part;
        Part::Loader loader(part);
        loader.load(parser);
    } catch (const data_error &e) {
        check(e);
    }
}

void load_by_statements(const uint8_t *data, size_t size)
{
    Qor::IO::Memory memory(reinterpret_cast<const char *>(data), size);
    try {
        Parser parser(memory, "f");
        Statement root;
        for (Statement st = parser.parse(); st.valid; st = parser.parse()) {
            check(st);
            root.sub.push_back(st);
        }
        Part part;
        Part::Loader loader(part);
        loader.load(root);
    } catch (const data_error &e) {
        check(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    load_directly(data, size);
    load_by_statements(data, size);
    return 0;
}
