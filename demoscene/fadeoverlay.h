#ifndef QOR_DEMOSCENE_FADEOVERLAY_H_
#define QOR_DEMOSCENE_FADEOVERLAY_H_

#include "datafile/derivedobjectloader.h"
#include "demoscene/colorfadeaction.h"
#include "gl/color.h"
#include "gl/postprocess/postprocessor.h"
#include "gl/programdata.h"

#include <string>

namespace Qor::GL {
class Program;
}

namespace Qor::DemoScene {

// Blends one colour over the whole picture, as much as the colour's alpha says: transparent
// leaves the picture as it is, opaque replaces it.
class FadeOverlay : public GL::PostProcessor {
public:
    // Fades the overlay's colour from wherever it is to the target over its segment.
    class Fade : public ColorFadeAction {
    public:
        // "overlay" names a FadeOverlay of the demo's things; "color" takes four finite
        // numbers (std::invalid_argument "FadeOverlay::Fade::Loader::color").
        class Loader : public DataFile::DerivedObjectLoader<Fade, Action::Loader> {
        public:
            Loader(Fade &fade, Demo &demo);

        private:
            void overlay(const std::string &name);
            void color(float r, float g, float b, float a);
        };

        // To transparent black, without an overlay.
        Fade();
        // The overlay must outlive the action's runs.
        Fade(FadeOverlay &overlay, const GL::Color &target);

        // "null overlay" without one.
        void validate() const override;
        GL::Color get_color() const override;
        void set_color(const GL::Color &color) override;

    private:
        FadeOverlay *overlay = nullptr;
    };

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
