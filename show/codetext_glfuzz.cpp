// Listings of any bytes: checked as a listing is when it is loaded, laid out as the code text,
// then revealed over themselves by a text corruption and corrupted with random glyphs. Tags
// that are no integer (lexical_error) and invalid UTF-8 (invalid_sequence) are the documented
// errors of the layout, and the check must refuse exactly what the layout refuses; anything
// else escaping, or a bad access, is a finding.

#include "datafile/data_error.h"
#include "show/codetext.h"
#include "show/corrupt.h"
#include "show/testitems.h"
#include "stringcodec/invalid_sequence.h"
#include "strings/lexical_error.h"
#include "strings/testing/fuzzcheck.h"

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

bool passes_check(const std::string &listing)
{
    try {
        Show::CodeText::check_text(listing, "f");
        return true;
    } catch (const DataFile::data_error &) {
        return false;
    }
}

void expect_check(bool checked, bool laid_out)
{
    if (checked != laid_out)
        fuzz_fail("the check %s a listing that the layout %s", checked ? "takes" : "refuses",
                  laid_out ? "takes" : "refuses");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char *>(data), size);
    const bool checked = passes_check(listing);
    Show::CodeText &text = code_text();
    try {
        text.set_text(listing, 0.5f);
    } catch (const lexical_error &) {
        expect_check(checked, false);
        return 0;
    } catch (const StringCodec::invalid_sequence &) {
        expect_check(checked, false);
        return 0;
    }
    expect_check(checked, true);
    // Text that the layout takes is valid UTF-8 as a whole.
    Show::Corrupt reveal(text, listing);
    reveal.start(0, 1);
    reveal.tick(1e6f, 1e6f);
    Show::Corrupt corrupt(text, text.get_n_cells() / 2, 300);
    corrupt.start(0, 1);
    return 0;
}
