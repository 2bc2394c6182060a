/*
 * Writes a TimeDelta as text for the lexical conversions. The operator deals with zero and the
 * sign and passes the magnitude on; magnitude_text picks a single unit below one second and clock
 * fields from there up.
 */
#include "core/timedelta.h"

#include "strings/formatter.h"
#include "strings/lexicalconverter.h"

#include <string>

namespace Qor::Time {

namespace {

// Works on the magnitude so that the most negative span has a text too.
std::string magnitude_text(std::uint64_t v)
{
    if (v < 1000)
        return format("%d\xC2\xB5s", v);
    if (v < 1000000) {
        std::string text = format("%d", v / 1000);
        if (v % 1000)
            text += format(".%03d", v % 1000);
        return text + "ms";
    }

    struct Field {
        TimeDelta unit;
        char separator;
    };
    // The separator stands before its own field and is left out for the first one written, so the
    // day's is not used.
    const Field fields[] = {{day, 0}, {hour, '-'}, {min, ':'}, {sec, ':'}};
    std::string text;
    std::uint64_t rest = v;
    bool first = true;
    for (const Field &field : fields) {
        std::uint64_t unit = field.unit.raw();
        // Skips units larger than the span, but keeps zero fields after the first: 3600000001
        // gives "1:00:00.000001".
        if (first && rest < unit)
            continue;
        std::uint64_t count = rest / unit;
        rest %= unit;
        text += first ? format("%d", count) : format("%c%02d", field.separator, count);
        first = false;
    }
    // What is left is below one second; whole milliseconds take three digits, anything finer six.
    if (rest)
        text += rest % 1000 == 0 ? format(".%03d", rest / 1000) : format(".%06d", rest);
    // Below a minute there is no colon to show the unit, so 5500000 reads "5.500s" but 60000000
    // reads "1:00".
    if (v < static_cast<std::uint64_t>(min.raw()))
        text += 's';
    return text;
}

} // namespace

void operator<<(LexicalConverter &conv, const TimeDelta &delta)
{
    std::int64_t raw = delta.raw();
    if (raw == 0) {
        conv.result("0");
        return;
    }
    // Negated as unsigned, since the smallest count has no positive counterpart in 64 signed bits.
    if (raw < 0)
        conv.result("-" + magnitude_text(0 - static_cast<std::uint64_t>(raw)));
    else
        conv.result(magnitude_text(raw));
}

} // namespace Qor::Time
