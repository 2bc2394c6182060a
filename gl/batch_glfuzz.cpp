// Index batches loaded from data files of any form, on a context that decides whether primitive
// restart joins strips. Bad data must reach the caller as a data_error that does not wrap a
// logic error of the batch, and a loaded batch must hold its indices in a type wide enough for
// them, within its recorded range; it is then uploaded into an index buffer. The data-file
// library's own errors are its fuzz targets' business.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/batch.h"
#include "gl/buffer.h"
#include "io/memory.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Qor;

void check(const DataFile::data_error &e)
{
    // "source:line: cause"
    const std::string message = e.what();
    const std::size_t space = message.find(' ', e.get_source().size());
    if (space == std::string::npos)
        return;
    const std::string cause = message.substr(space + 1);
    for (const char *fault : {"std::out_of_range (Batch::", "std::invalid_argument (Batch::",
                              "Qor::GL::invalid_operation", "std::length_error"}) {
        if (cause.rfind(fault, 0) == 0)
            Qor::fuzz_fail("fault reported as a data error: %s", message.c_str());
    }
}

unsigned limit(GL::DataType type)
{
    return type == GL::UNSIGNED_BYTE ? 0xFEu : type == GL::UNSIGNED_SHORT ? 0xFFFEu : 0xFFFFFFFEu;
}

void check(const GL::Batch &batch)
{
    if (batch.get_max_index() > limit(batch.get_index_type()))
        Qor::fuzz_fail("index %u in indices of %u bytes", batch.get_max_index(),
                       GL::get_type_size(batch.get_index_type()));
    for (unsigned i = 0; i < batch.size(); ++i) {
        const unsigned index = batch.get_index(i);
        if (index < batch.get_min_index() || index > batch.get_max_index())
            Qor::fuzz_fail("index %u of %u is %u, outside the recorded range %u-%u", i,
                           batch.size(), index, batch.get_min_index(), batch.get_max_index());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IO::Memory memory(reinterpret_cast<const char *>(data), size);
    GL::Batch batch(GL::TRIANGLES);
    try {
        DataFile::Parser parser(memory, "f");
        GL::Batch::Loader loader(batch);
        loader.load(parser);
    } catch (const DataFile::data_error &e) {
        check(e);
    }
    check(batch);
    if (batch.get_data_size() == 0)
        return 0;
    GL::Buffer buffer(GL::ELEMENT_ARRAY_BUFFER);
    batch.use_buffer(&buffer);
    batch.update_buffer();
    return 0;
}
