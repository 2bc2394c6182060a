/*
 * Collects the listing's steps and plays them into the content picture once a frame, then draws
 * the overlay into a second picture; render shows both on the screen mesh. Setting or clearing the
 * content changes only the pointer and the queue, and drawing waits for setup_frame, which must
 * run before render for the pictures to be up to date.
 */
#include "show/screen.h"

#include "datafile/collection.h"
#include "gl/bindrestore.h"
#include "gl/framebuffer.h"
#include "gl/render/blend.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/render/tag.h"
#include "gl/render/technique.h"
#include "gl/texture2d.h"
#include "show/codecontent.h"
#include "show/drawinto.h"

namespace Qor::Show {

Screen::Screen(DataFile::Collection &collection)
    : content_target(width, height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGB))
    , overlay_target(width, height, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA))
    , mesh(&collection.get<GL::Mesh>("screen.mesh"))
    , technique(&GL::Technique::get_with_pass(collection, "screen.tech"))
{
    texturing.attach(0, content_target.get_target_texture(GL::OUTPUT_COLOR));
    texturing.attach(1, overlay_target.get_target_texture(GL::OUTPUT_COLOR));
    camera.set_orthographic(static_cast<float>(width), static_cast<float>(height));
    camera.set_frustum_axis(1, 1);
    camera.set_depth_clip(-10, 10);
}

Screen::~Screen() = default;

void Screen::set_content(CodeContent &new_content)
{
    content = &new_content;
    // Steps queued for the former content must not be drawn by the new one. This also drops the
    // mark that clear leaves, so the picture survives a clear followed by a new content.
    steps.clear();
}

void Screen::clear()
{
    content = nullptr;
    // Never drawn: it only makes the next frame clear the picture.
    steps.assign(1, Step{0, 0});
}

void Screen::queue_step(unsigned iteration, unsigned line)
{
    steps.push_back(Step{iteration, line});
}

void Screen::setup_frame(GL::Renderer &renderer)
{
    // With a content the pictures are drawn even when no step is queued, since the overlay changes
    // every frame. Without one, a queue that is not empty asks for a single clearing.
    if (content) {
        draw_pictures(renderer);
    } else if (!steps.empty()) {
        content_target.get_framebuffer().clear(GL_COLOR_BUFFER_BIT);
        steps.clear();
    }
}

void Screen::draw_pictures(GL::Renderer &renderer)
{
    GL::Renderer::Push push(renderer);
    renderer.set_camera(camera);
    {
        // The scope ends the alpha blending and the content target before the overlay is drawn.
        DrawInto drawing(content_target.get_framebuffer());
        GL::BindRestore<GL::Blend> blending(GL::Blend::alpha());
        for (const Step &step : steps)
            content->render(renderer, step.iteration, step.line);
        steps.clear();
    }
    DrawInto drawing(overlay_target.get_framebuffer());
    content->render_overlay(renderer);
}

void Screen::render(GL::Renderer &renderer, const GL::Tag &tag) const
{
    if (!technique->has_pass(tag))
        return;
    GL::Renderer::Push push(renderer);
    technique->get_pass(tag).apply(renderer);
    renderer.set_texturing(&texturing);
    mesh->draw(renderer);
}

} // namespace Qor::Show
