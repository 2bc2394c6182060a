// Listings of any bytes: laid out as the code text, then revealed over themselves by a text
// corruption and corrupted with random glyphs. Tags that are no integer (lexical_error) and
// invalid UTF-8 (invalid_sequence) are the documented errors; anything else escaping, or a bad
// access, is a finding.

#include "show/codetext.h"
#include "show/corrupt.h"
#include "show/testitems.h"
#include "stringcodec/invalid_sequence.h"
#include "strings/lexical_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Qor;

Show::CodeText &code_text()
{
    static Show::Testing::CodeTextItems items;
    static Show::CodeText text(items);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char *>(data), size);
    Show::CodeText &text = code_text();
    try {
        text.set_text(listing, 0.5f);
        Show::Corrupt reveal(text, listing);
        reveal.start(0, 1);
        reveal.tick(1e6f, 1e6f);
        Show::Corrupt corrupt(text, text.get_n_cells() / 2, 300);
        corrupt.start(0, 1);
    } catch (const lexical_error &) {
    } catch (const StringCodec::invalid_sequence &) {
    }
    return 0;
}
