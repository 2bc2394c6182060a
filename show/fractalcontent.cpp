/*
 * Drives an iterated image computation from the lines of a listing. prepare() stores the beat's
 * uniforms in shdata, render() picks the pass for a line, compute() writes one of two images while
 * reading the other, and show() draws the result into the framebuffer bound by the caller.
 * current_target links the steps: it names the image to write and show, and must flip just once
 * per loop pass.
 */
#include "show/fractalcontent.h"

#include "datafile/collection.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/texture2d.h"
#include "show/drawinto.h"
#include "show/screen.h"

namespace Qor::Show {

namespace {

std::unique_ptr<GL::RenderTarget> float_target()
{
    // Float channels carry values from pass to pass without clamping them to 0..1. The inner
    // parentheses keep the comma from separating two constructor arguments.
    return std::make_unique<GL::RenderTarget>(
        Screen::width, Screen::height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGB32F));
}

} // namespace

FractalContent::FractalContent(DataFile::Collection &collection)
    : CodeContent(collection, "fractal.code", 0.8f)
    , overlay_mesh(&collection.get<GL::Mesh>("effect2d.mesh"))
    , init_technique(&GL::Technique::get_with_pass(collection, "fractal_init.tech"))
    , iter_technique(&GL::Technique::get_with_pass(collection, "fractal_iter.tech"))
    , out_technique(&GL::Technique::get_with_pass(collection, "fractal_out.tech"))
    , overlay_technique(
          &GL::Technique::get_with_pass(collection, "fractal_overlay.tech"))
{
    walk.preamble_end = 6;
    walk.loop_start = 10;
    walk.loop_length = 8;
    walk.iterations = 64;
    walk.speedup = 1.1f;
    // An output pass without textures of its own gets just the image.
    if (const GL::Texturing *own = out_technique->get_pass(GL::Tag()).get_texturing())
        texturing = *own;
    targets[0] = float_target();
    targets[1] = float_target();
    shdata.uniform("scale", 2.0f, 1.125f);
    shdata.uniform("offset", 0.75f, 0.0f);
    shdata.uniform("screen_size", 640.0f, 360.0f);
}

FractalContent::~FractalContent() = default;

float FractalContent::step_duration(unsigned iteration, unsigned line) const
{
    if (line == 1 || line == 2)
        return static_cast<float>(line + 1);
    return CodeContent::step_duration(iteration, line);
}

void FractalContent::prepare(unsigned, unsigned line, float beat)
{
    if (line == 1)
        shdata.uniform("sweep", 0.0f, -0.02f, -6.0f, 6 * beat + 7.2f);
    else if (line == 2)
        shdata.uniform("sweep", 0.02f, 0.0f, -6.0f, 6 * beat);
    shdata.uniform("time", beat);
}

void FractalContent::render(GL::Renderer &renderer, unsigned iteration, unsigned line)
{
    switch (line) {
    case 3:
    case 4:
        shdata.uniform("real_only", line == 3 ? 1 : 0);
        compute(renderer, true);
        break;
    case 11:
    case 12:
    case 14:
        if (line == 11)
            current_target = 1 - current_target;
        shdata.uniform("real_only", line == 11 ? 1 : 0);
        shdata.uniform("out_value", line == 14 ? static_cast<float>(iteration) : -1.0f);
        compute(renderer, false);
        break;
    default:
        return;
    }
    show(renderer);
}

void FractalContent::render_overlay(GL::Renderer &renderer)
{
    draw(renderer, *overlay_technique, *overlay_mesh, &shdata);
}

// The current image from the previous one, or from nothing.
void FractalContent::compute(GL::Renderer &renderer, bool initial)
{
    // Binds the target for this function only, so that show() draws into the caller's framebuffer
    // again.
    DrawInto drawing(targets[current_target]->get_framebuffer());
    GL::Renderer::Push push(renderer);
    (initial ? init_technique : iter_technique)->get_pass(GL::Tag()).apply(renderer);
    // Reads the image that is not being drawn into, since sampling the bound target is undefined
    // in OpenGL.
    if (!initial)
        renderer.set_texture(&targets[1 - current_target]->get_target_texture(GL::OUTPUT_COLOR));
    renderer.add_shader_data(shdata);
    overlay_mesh->draw(renderer);
}

void FractalContent::show(GL::Renderer &renderer)
{
    GL::Renderer::Push push(renderer);
    out_technique->get_pass(GL::Tag()).apply(renderer);
    // Attached at every call because the current image changes; the pass's other textures, copied
    // in the constructor, stay in place.
    texturing.attach(0, targets[current_target]->get_target_texture(GL::OUTPUT_COLOR));
    renderer.set_texturing(&texturing);
    overlay_mesh->draw(renderer);
}

} // namespace Qor::Show
