#include "gl/resources/resources.h"

#include "datafile/builtinsource.h"
#include "gl/resourcemanager.h"

namespace Qor::GL {

namespace {

const Resources *cast_to_resources(const DataFile::Collection *c)
{
    return dynamic_cast<const Resources *>(c);
}

} // namespace

Resources::Resources()
{
    // The resource manager sits below this collection in the stack and cannot cast to it.
    ResourceManager::set_resources_cast(&cast_to_resources);
}

DataFile::BuiltinSource &Resources::get_builtins()
{
    static DataFile::BuiltinSource builtins;
    return builtins;
}

} // namespace Qor::GL
