/*
 * Tells desktop OpenGL from OpenGL ES, as get_backend_api() reports it.
 */
#ifndef QOR_GL_EXTENSIONS_GRAPHICSAPI_H_
#define QOR_GL_EXTENSIONS_GRAPHICSAPI_H_

namespace Qor::GL {

enum GraphicsApi {
    OPENGL = 0,
    OPENGL_ES = 1,
};

} // namespace Qor::GL

#endif
