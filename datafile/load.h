#ifndef QOR_DATAFILE_LOAD_H_
#define QOR_DATAFILE_LOAD_H_

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/file_not_found.h"
#include "io/seekable.h"

#include <memory>
#include <string>

namespace Qor::DataFile {

// Loads the file name, as the collection's sources give it, into loader; file_not_found
// with the name when no source has it.
template <typename L>
void load(const Collection &coll, const std::string &name, L &&loader)
{
    std::unique_ptr<IO::Seekable> stream(coll.open_raw(name));
    if (!stream)
        throw IO::file_not_found(name);
    Parser parser(*stream, name);
    loader.load(parser);
}

} // namespace Qor::DataFile

#endif
