#ifndef QOR_GL_TESTING_LOADTEXT_H_
#define QOR_GL_TESTING_LOADTEXT_H_

#include "datafile/data_error.h"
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

// The message of the data_error that loading the text fails with; empty when it loads.
template <typename Loader>
std::string load_error(Loader &&loader, const std::string &text, const std::string &source = "test")
{
    try {
        load_text(loader, text, source);
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
    return std::string();
}

} // namespace Qor::GL::Testing

#endif
