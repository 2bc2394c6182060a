#ifndef QOR_GL_SHADERLANG_SHADERLIB_H_
#define QOR_GL_SHADERLANG_SHADERLIB_H_

namespace Qor::DataFile {
class BuiltinSource;
}

namespace Qor::GL {

// Registers the built-in shader modules under their file names ("phong.glsl" and so on). A
// name registered again gets the same text, so repeated calls are harmless.
void init_shaderlib(DataFile::BuiltinSource &source);

// The one built-in source of the process, with the built-in modules registered on every call.
// The GL resource collection hands out this same source.
DataFile::BuiltinSource &get_shaderlib();

} // namespace Qor::GL

#endif
