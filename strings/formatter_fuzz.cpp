// Format texts from outside, with arguments of every kind the output conversions take. A bad
// format text is a format_error; a conversion that does not suit the argument a lexical_error.

#include "strings/fmt.h"
#include "strings/format_error.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void add_argument(Qor::Formatter &formatter, FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 13)) {
    case 0: formatter(input.ConsumeIntegral<char>()); break;
    case 1: formatter(input.ConsumeIntegral<signed char>()); break;
    case 2: formatter(input.ConsumeIntegral<unsigned char>()); break;
    case 3: formatter(input.ConsumeIntegral<short>()); break;
    case 4: formatter(input.ConsumeIntegral<int>()); break;
    case 5: formatter(input.ConsumeIntegral<unsigned>()); break;
    case 6: formatter(input.ConsumeIntegral<long>()); break;
    case 7: formatter(input.ConsumeIntegral<unsigned long long>()); break;
    case 8: formatter(input.ConsumeBool()); break;
    case 9: formatter(input.ConsumeFloatingPoint<float>()); break;
    case 10: formatter(input.ConsumeFloatingPoint<double>()); break;
    case 11: formatter(static_cast<long double>(input.ConsumeFloatingPoint<double>())); break;
    case 12: formatter(input.ConsumeRandomLengthString(64)); break;
    case 13:
        formatter(reinterpret_cast<const void *>(input.ConsumeIntegral<std::uintptr_t>()));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string text = input.ConsumeRandomLengthString(256);
    try {
        // A format text alone: a stream's conversion spec.
        Qor::Fmt fmt(text);
    } catch (const Qor::format_error &) {
    }
    try {
        Qor::Formatter formatter(text);
        for (int n = 0; n < 8 && input.remaining_bytes() > 0; ++n)
            add_argument(formatter, input);
        formatter.str();
    } catch (const Qor::format_error &) {
    } catch (const Qor::lexical_error &) {
    }
    return 0;
}
