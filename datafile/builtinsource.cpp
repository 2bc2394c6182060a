/*
 * Maps names to memory blocks and answers a Collection from them, either parsing a block into it
 * or handing out a stream on the raw bytes.
 */
#include "datafile/builtinsource.h"

#include "datafile/collectionitemtypebase.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Qor::DataFile {

void BuiltinSource::add_object(const std::string &name, const char *data, unsigned size)
{
    objects_[name] = Object{data, size};
}

void BuiltinSource::add_object(const std::string &name, const char *text)
{
    std::size_t size = std::strlen(text);
    // Checked before the cast, which would wrap: with a 32-bit unsigned, 4294967301 bytes would be
    // stored as 5.
    if (size > std::numeric_limits<unsigned>::max())
        throw std::length_error("BuiltinSource::add_object");
    add_object(name, text, static_cast<unsigned>(size));
}

bool BuiltinSource::is_name_available(const CollectionItemTypeBase &,
                                      const std::string &name) const
{
    // The type plays no part: a held name counts as available for whichever type is asked about.
    return objects_.count(name) > 0;
}

std::list<std::string> BuiltinSource::get_names(const CollectionItemTypeBase &type) const
{
    return names_matching(objects_, type);
}

void BuiltinSource::load(Collection &coll, const CollectionItemTypeBase &type,
                         const std::string &name) const
{
    auto it = objects_.find(name);
    // No error here, so that Collection::make_or_load goes on to its next source.
    if (it == objects_.end())
        return;
    IO::Memory memory(it->second.data, it->second.size);
    Parser parser(memory, name);
    type.load_item(coll, parser, name);
}

IO::Seekable *BuiltinSource::open(const std::string &name) const
{
    auto it = objects_.find(name);
    if (it == objects_.end())
        return nullptr;
    // The caller owns the stream.
    return new IO::Memory(it->second.data, it->second.size);
}

} // namespace Qor::DataFile
