#ifndef QOR_DATAFILE_LOAD_H_
#define QOR_DATAFILE_LOAD_H_

#include "datafile/collection.h"
#include "datafile/parser.h"

#include <string>

namespace Qor::DataFile {

// Loads the file name, as the collection's sources give it, into loader and returns where it
// was read, which its errors name; key_error naming the sources' places when none has it.
template <typename L>
std::string load(const Collection &coll, const std::string &name, L &&loader)
{
    Collection::RawFile file = coll.open_file(name);
    Parser parser(*file.stream, file.place);
    loader.load(parser);
    return file.place;
}

} // namespace Qor::DataFile

#endif
