#ifndef QOR_DEMOSCENE_SHADERLIB_H_
#define QOR_DEMOSCENE_SHADERLIB_H_

namespace Qor::DataFile {
class BuiltinSource;
}

namespace Qor::DemoScene {

// Registers the framework's effect shaders ("fade.glsl", "filmgrain.glsl", "vignette.glsl")
// under their file names; registering them again changes nothing.
void init_shaderlib(DataFile::BuiltinSource &source);

} // namespace Qor::DemoScene

#endif
