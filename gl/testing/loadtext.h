#ifndef QOR_GL_TESTING_LOADTEXT_H_
#define QOR_GL_TESTING_LOADTEXT_H_

#include "datafile/loader.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

namespace Qor::GL::Testing {

// Loads data-file text through a loader, as a file named source.
inline void load_text(DataFile::Loader &loader, const std::string &text,
                      const std::string &source = "test")
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, source);
    loader.load(parser);
}

} // namespace Qor::GL::Testing

#endif
