// Vertex data as a mesh file gives it: a line of vertex component names, then the vertex
// statements of the data file. The loaded vertices are then uploaded into a buffer and set up
// in a vertex array object.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/buffer.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/vertexarray.h"
#include "gl/vertexarrayobject.h"
#include "io/memory.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using namespace Qor;
using namespace Qor::GL;

VertexFormat read_format(const std::string &line)
{
    std::istringstream words(line);
    VertexFormat format;
    for (std::string word; words >> word;) {
        try {
            format = (format, lexical_cast<VertexComponent>(word));
        } catch (const lexical_error &) {
        } catch (const invalid_operation &) {
        }
    }
    return format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t end_of_line = input.find('\n');
    if (end_of_line == std::string::npos)
        return 0;
    VertexArray array(read_format(input.substr(0, end_of_line)));
    const std::string statements = input.substr(end_of_line + 1);
    IO::Memory memory(statements.data(), static_cast<unsigned>(statements.size()));
    try {
        DataFile::Parser parser(memory, "fuzz");
        VertexArray::Loader loader(array);
        loader.load(parser);
    } catch (const DataFile::data_error &) {
    }
    if (array.get_data_size() != array.size() * array.get_stride() * sizeof(float))
        fuzz_fail("%u bytes of data in %u vertices of %u floats", array.get_data_size(),
                  array.size(), array.get_stride());
    if (array.get_data_size() == 0)
        return 0;
    Buffer buffer(ARRAY_BUFFER);
    array.use_buffer(&buffer);
    array.update_buffer();
    VertexArrayObject vao;
    vao.set_vertex_array(array);
    vao.bind();
    VertexArrayObject::unbind();
    return 0;
}
