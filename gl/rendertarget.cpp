/*
 * Builds a framebuffer from a format by walking its outputs, creating one image for each and
 * attaching it at the point its kind selects. The sample count decides between textures and
 * renderbuffers for the whole target, so one of the two lists stays empty. Texture lookup by
 * output goes through the format's index and then the lookup by index, which does the range and
 * sample checks.
 */
#include "gl/rendertarget.h"

#include "core/key_error.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/renderbuffer.h"
#include "gl/texture2d.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::GL {

namespace {

FramebufferAttachment attachment_point(RenderOutput output)
{
    if (is_depth_output(output))
        return DEPTH_ATTACHMENT;
    // Output 0x23 has kind 2 and so goes to COLOR_ATTACHMENT0 + 2.
    return static_cast<FramebufferAttachment>(COLOR_ATTACHMENT0 + get_output_kind(output));
}

} // namespace

RenderTarget::RenderTarget(unsigned width, unsigned height, const RenderTargetFormat &format)
    : RenderTarget(width, height, 0, format)
{
}

RenderTarget::RenderTarget(unsigned width, unsigned height, unsigned samples,
                           const RenderTargetFormat &format)
    : width_(width)
    , height_(height)
    , samples_(samples)
    , format_(format)
{
    // Whatever was created before a step throws is released with the members.
    for (RenderOutput output : format_) {
        const FramebufferAttachment point = attachment_point(output);
        const PixelFormat pixel_format = get_output_pixelformat(output);
        if (samples_) {
            auto &buffer = renderbuffers_.emplace_back(std::make_unique<Renderbuffer>());
            buffer->storage_multisample(samples_, pixel_format, width_, height_);
            framebuffer_.attach(point, *buffer);
        } else {
            auto &texture = textures_.emplace_back(std::make_unique<Texture2D>());
            texture->storage(pixel_format, width_, height_, 1);
            texture->set_filter(NEAREST);
            texture->set_wrap(CLAMP_TO_EDGE);
            framebuffer_.attach(point, *texture, 0);
        }
    }
    // Completeness depends on all the attachments together, so it is checked after the last one.
    framebuffer_.require_complete();
}

// Defined here because the header only declares Texture2D and Renderbuffer, and unique_ptr needs
// the full types to delete them.
RenderTarget::~RenderTarget() = default;

unsigned RenderTarget::get_max_side()
{
    GLint limits[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits[0]);
    // Without framebuffer objects the query would leave an error behind.
    if (EXT_framebuffer_object)
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits[1]);
    // This query writes two values, width and height, into the last two slots.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, &limits[2]);
    // Starts at the largest unsigned value so that the first positive limit replaces it. Slots
    // left at 0 are skipped: limits of 16384, 0, 32768 and 32768 give 16384.
    unsigned side = ~0u;
    for (const GLint limit : limits)
        if (limit > 0)
            side = std::min(side, static_cast<unsigned>(limit));
    return side;
}

const Texture2D &RenderTarget::get_target_texture(unsigned index) const
{
    if (index >= format_.size())
        throw std::out_of_range("RenderTarget::get_target_texture");
    if (samples_)
        throw invalid_operation("RenderTarget::get_target_texture");
    // Textures were added in the order of the format's outputs, so both share the same index.
    return *textures_[index];
}

const Texture2D &RenderTarget::get_target_texture(RenderOutput output) const
{
    const int index = format_.index(output);
    if (index < 0)
        throw key_error(output);
    return get_target_texture(static_cast<unsigned>(index));
}

void RenderTarget::set_texture_filter(TextureFilter filter)
{
    for (auto &texture : textures_)
        texture->set_filter(filter);
}

void RenderTarget::blit_from(const RenderTarget &other)
{
    framebuffer_.blit_from(other.framebuffer_, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, false);
}

} // namespace Qor::GL
