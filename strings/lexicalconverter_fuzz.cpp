// Text read into every built-in type, under a conversion spec from the input too. A text that
// is no value of the type is a lexical_error, a bad spec a format_error. What reads as an
// integer must write and read back as the same integer; what reads as a floating-point number
// must read as the C library reads it (the target runs in the C locale).

#include "strings/fmt.h"
#include "strings/format_error.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

template <typename T>
T read_with_c_library(const std::string &text)
{
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text.c_str(), nullptr);
    else if constexpr (std::is_same_v<T, double>)
        return std::strtod(text.c_str(), nullptr);
    else
        return std::strtold(text.c_str(), nullptr);
}

template <typename T>
void read(const std::string &text, const Qor::Fmt &fmt)
{
    T value;
    try {
        value = Qor::lexical_cast<T>(text, fmt);
    } catch (const Qor::lexical_error &) {
        return;
    }
    std::string written = Qor::lexical_cast<std::string>(value);
    if constexpr (std::is_integral_v<T>) {
        if (Qor::lexical_cast<T>(written) != value)
            Qor::fuzz_fail("\"%s\", read from \"%s\", does not read back as itself",
                           written.c_str(), Qor::c_escape(text).c_str());
    }
    if constexpr (std::is_floating_point_v<T>) {
        const T expected = read_with_c_library<T>(text);
        if (value != expected)
            Qor::fuzz_fail("\"%s\" reads as %La, the C library reads %La",
                           Qor::c_escape(text).c_str(), static_cast<long double>(value),
                           static_cast<long double>(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Qor::Fmt fmt;
    if (input.ConsumeBool()) {
        try {
            fmt = Qor::Fmt(input.ConsumeRandomLengthString(16));
        } catch (const Qor::format_error &) {
            return 0;
        }
    }
    std::string text = input.ConsumeRemainingBytesAsString();
    read<std::string>(text, fmt);
    read<bool>(text, fmt);
    read<char>(text, fmt);
    read<signed char>(text, fmt);
    read<unsigned char>(text, fmt);
    read<short>(text, fmt);
    read<unsigned short>(text, fmt);
    read<int>(text, fmt);
    read<unsigned>(text, fmt);
    read<long>(text, fmt);
    read<unsigned long>(text, fmt);
    read<long long>(text, fmt);
    read<unsigned long long>(text, fmt);
    read<float>(text, fmt);
    read<double>(text, fmt);
    read<long double>(text, fmt);
    return 0;
}
