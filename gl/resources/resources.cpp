#include "gl/resources/resources.h"

#include "datafile/builtinsource.h"
#include "gl/resourcemanager.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/texture.h"

namespace Qor::GL {

namespace {

const Resources *cast_to_resources(const DataFile::Collection *c)
{
    return dynamic_cast<const Resources *>(c);
}

bool srgb_conversion(const Resources &r)
{
    return r.get_srgb_conversion();
}

} // namespace

Resources::Resources()
{
    // The resource manager sits below this collection in the stack and cannot cast to it.
    ResourceManager::set_resources_cast(&cast_to_resources);
    Texture::set_srgb_query(&srgb_conversion);
}

DataFile::BuiltinSource &Resources::get_builtins()
{
    // The shader compiler opens imports from the same source, so it lives with the modules.
    return get_shaderlib();
}

} // namespace Qor::GL
