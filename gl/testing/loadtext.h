#ifndef QOR_GL_TESTING_LOADTEXT_H_
#define QOR_GL_TESTING_LOADTEXT_H_

#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

namespace Qor::GL::Testing {

// Loads data-file text through a loader (also a temporary one), as a file named source.
template <typename Loader>
void load_text(Loader &&loader, const std::string &text, const std::string &source = "test")
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, source);
    loader.load(parser);
}

} // namespace Qor::GL::Testing

#endif
