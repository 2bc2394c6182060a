#ifndef QOR_DEMOSCENE_FADEOVERLAY_H_
#define QOR_DEMOSCENE_FADEOVERLAY_H_

#include "gl/color.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/programdata.h"

namespace Qor::GL {
class Program;
}

namespace Qor::DemoScene {

// Blends one colour over the whole picture, as much as the colour's alpha says: transparent
// leaves the picture as it is, opaque replaces it.
class FadeOverlay : public GL::PostProcessor {
public:
    // Transparent black.
    FadeOverlay();

    void set_color(const GL::Color &c);
    const GL::Color &get_color() const { return color; }

    // The depth is not used.
    void render(GL::Renderer &renderer, const GL::Texture2D &color,
                const GL::Texture2D &depth) override;

private:
    const GL::Mesh &quad;
    const GL::Program *shader;
    GL::ProgramData shdata;
    GL::Color color;
};

} // namespace Qor::DemoScene

#endif
