#ifndef QOR_DEMOSCENE_BUILTINMODULES_H_
#define QOR_DEMOSCENE_BUILTINMODULES_H_

// The shader modules built into a demo's resources: the GL library's (GL::init_shaderlib) and
// the framework's effects (init_shaderlib), which come before the demo's data. An item of the
// data's collection files may not take one of their names, as it may not take a file's: the
// demo refuses it as it opens its data, and qor-pack before it writes a pack. A header alone,
// so that the tool takes the list without linking GL.

#include "datafile/collectionfiles.h"
#include "datafile/data_error.h"
#include "strings/utils.h"

#include <string>
#include <vector>

#include <algorithm>

namespace Qor::DemoScene {

inline const std::vector<std::string> builtin_modules = {
    // GL::init_shaderlib
    "ambientocclusion.glsl", "ambientocclusion_combine.glsl", "ambientocclusion_occlude.glsl",
    "bloom.glsl", "bloom_blur.glsl", "bloom_combine.glsl", "colorcurve.glsl", "common.glsl",
    "phong.glsl", "postprocess.glsl", "qor_interface.glsl", "singlepass.glsl", "unlit.glsl",
    "vertex_transform.glsl",
    // init_shaderlib
    "fade.glsl", "filmgrain.glsl", "vignette.glsl"};

// Refuses, as a data_error at the item, the first of the items that takes the name of a
// built-in module.
inline void check_builtin_module_names(const std::vector<DataFile::DefinedItem> &items)
{
    for (const DataFile::DefinedItem &item : items)
        if (std::find(builtin_modules.begin(), builtin_modules.end(), item.name) !=
            builtin_modules.end())
            throw DataFile::data_error(item.source, item.line,
                                       "item \"" + c_escape(item.name, true) +
                                           "\" takes the name of a built-in shader module");
}

} // namespace Qor::DemoScene

#endif
