// Command lines from outside (words separated by NUL bytes) against options of every kind and
// positional arguments. Every command-line error, and "--help", is a usage_error.

#include "core/getopt.h"
#include "core/testargs.h"
#include "core/usage_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Qor::GetOpt;

// Appends values to a vector owned by the caller. The clone that the parser keeps copies the
// pointer, so it fills the same vector, which has to outlive the parsing.
class ListStore : public GetOpt::Store {
public:
    explicit ListStore(std::vector<std::string> &list)
        : list_(&list)
    {}
    ListStore *clone() const override { return new ListStore(*this); }
    bool is_list() const override { return true; }
    void store() override {}
    void store(const std::string &value) override { list_->push_back(value); }

private:
    std::vector<std::string> *list_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::Testing::TestArgs args("prog",
                                std::string_view(reinterpret_cast<const char *>(data), size));

    // The targets are local to the call, so an input starts from the same values whatever ran
    // before it.
    bool verbose = false;
    std::string output, input;
    int count = 0;
    unsigned level = 0;
    float scale = 0;
    char letter = 0;
    unsigned seen = 0;
    std::vector<std::string> includes, rest;
    GetOpt getopt;
    getopt.add_option('v', "verbose", GetOpt::SimpleStore<bool>(verbose), GetOpt::NO_ARG)
        .bind_seen_count(seen);
    getopt.add_option('o', "output", GetOpt::SimpleStore<std::string>(output), GetOpt::REQUIRED_ARG)
        .set_help("Output", "FILE");
    getopt.add_option('n', "count", GetOpt::SimpleStore<int>(count), GetOpt::REQUIRED_ARG);
    // A bare "-l" reaches SimpleStore::store(), which writes nothing for an unsigned and leaves 0;
    // "-l3" goes through lexical_cast instead.
    getopt.add_option('l', "level", GetOpt::SimpleStore<unsigned>(level), GetOpt::OPTIONAL_ARG);
    getopt.add_option(0, "scale", GetOpt::SimpleStore<float>(scale), GetOpt::REQUIRED_ARG);
    getopt.add_option('c', "char", GetOpt::SimpleStore<char>(letter), GetOpt::OPTIONAL_ARG);
    getopt.add_option('I', "include", ListStore(includes), GetOpt::REQUIRED_ARG);
    getopt.add_argument("input", GetOpt::SimpleStore<std::string>(input), GetOpt::REQUIRED_ARG);
    // An optional list is accepted here because it follows a required argument that is no list.
    getopt.add_argument("rest", ListStore(rest), GetOpt::OPTIONAL_ARG);
    // Only usage_error is caught: an exception of another type escapes to the fuzzer and ends the
    // run as a crash.
    try {
        getopt(static_cast<unsigned>(args.argc()), args.argv());
    } catch (const Qor::usage_error &) {
    }
    return 0;
}
