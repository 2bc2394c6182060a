#ifndef QOR_GRAPHICS_GLOPTIONS_H_
#define QOR_GRAPHICS_GLOPTIONS_H_

namespace Qor::Graphics {

// What a GL context asks for. A version of 0.0 asks for none in particular.
struct GLOptions {
    bool alpha = false;
    bool stencil = false;
    bool doublebuffer = true;
    unsigned multisample = 0; // samples per pixel, 0 for none
    bool forward_compatible = false;
    bool core_profile = false;
    unsigned gl_version_major = 0;
    unsigned gl_version_minor = 0;
};

} // namespace Qor::Graphics

#endif
