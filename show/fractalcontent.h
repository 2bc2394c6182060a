#ifndef QOR_SHOW_FRACTALCONTENT_H_
#define QOR_SHOW_FRACTALCONTENT_H_

#include "gl/programdata.h"
#include "gl/render/texturing.h"
#include "gl/rendertarget.h"
#include "show/codecontent.h"

#include <memory>

namespace Qor::Show {

// An escape-time fractal computed on the GPU: full-screen passes alternate between two
// floating-point images, one iteration per loop pass, and every pass shows the current image
// in the content picture through an output pass. The shaders are data; this class decides
// which pass runs at which listing line, with which inputs and uniforms.
class FractalContent : public CodeContent {
public:
    // The listing "fractal.code", the mesh "effect2d.mesh" and the techniques
    // "fractal_init.tech", "fractal_iter.tech", "fractal_out.tech" and "fractal_overlay.tech".
    // Needs floating-point render targets.
    explicit FractalContent(DataFile::Collection &collection);
    ~FractalContent() override;

    // Lines 1 and 2 last two and three beats.
    float step_duration(unsigned iteration, unsigned line) const override;
    // Lines 1 and 2 set "sweep" from the beat; every call sets "time".
    void prepare(unsigned iteration, unsigned line, float beat) override;
    // Lines 3 and 4 initialise the current image; line 11 flips to the other image, and
    // lines 11, 12 and 14 compute it from the previous one. Each shows its result.
    void render(GL::Renderer &renderer, unsigned iteration, unsigned line) override;
    void render_overlay(GL::Renderer &renderer) override;

    // The index of the image written last.
    unsigned get_current_target() const { return current_target; }
    GL::RenderTarget &get_target(unsigned i) { return *targets[i]; }
    const GL::ProgramData &get_shader_data() const { return shdata; }

private:
    void compute(GL::Renderer &renderer, bool initial);
    void show(GL::Renderer &renderer);

    std::unique_ptr<GL::RenderTarget> targets[2];
    const GL::Mesh *overlay_mesh;
    const GL::Technique *init_technique;
    const GL::Technique *iter_technique;
    const GL::Technique *out_technique;
    const GL::Technique *overlay_technique;
    unsigned current_target = 0;
    GL::Texturing texturing;
    GL::ProgramData shdata;
};

} // namespace Qor::Show

#endif
