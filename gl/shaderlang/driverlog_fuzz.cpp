// Driver logs, which the compiler rewrites line by line so that positions name module files:
// every line of the log gives one line of the result, whatever its numbers. After a NUL byte,
// the text the driver compiled, whose #line directives place the lines of source 0.
#include "gl/shaderlang/programcompiler.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string log = input.substr(0, nul);
    const std::string glsl = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    const Qor::GL::ProgramCompiler compiler;
    const std::string rewritten = compiler.rewrite_log(log, glsl);
    const auto lines =
        static_cast<std::size_t>(std::count(rewritten.begin(), rewritten.end(), '\n'));
    const std::size_t log_lines = Qor::split(log, '\n').size();
    if (lines != log_lines)
        Qor::fuzz_fail("a log of %zu lines rewritten in %zu", log_lines, lines);
    return 0;
}
