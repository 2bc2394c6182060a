#ifndef QOR_GL_POSTPROCESS_TESTPICTURES_H_
#define QOR_GL_POSTPROCESS_TESTPICTURES_H_

// Float pictures for the effects' tests: textures to feed in, scenes of one colour and
// framebuffers read back.

#include "gl/framebuffer.h"
#include "gl/render/renderable.h"
#include "gl/rendertarget.h"
#include "gl/texture2d.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL::Testing {

using Rgba = std::array<float, 4>;

// Rows bottom-up.
struct Picture {
    unsigned width;
    unsigned height;
    std::vector<Rgba> pixels;

    Picture(unsigned w, unsigned h, const Rgba &fill = {0, 0, 0, 1})
        : width(w)
        , height(h)
        , pixels(std::size_t(w) * h, fill)
    {
    }

    Rgba &at(unsigned x, unsigned y) { return pixels[std::size_t(y) * width + x]; }
    const Rgba &at(unsigned x, unsigned y) const { return pixels[std::size_t(y) * width + x]; }

    bool has_nan() const
    {
        for (const Rgba &pixel : pixels)
            for (float component : pixel)
                if (std::isnan(component))
                    return true;
        return false;
    }
};

inline std::unique_ptr<Texture2D> make_texture(const Picture &picture)
{
    auto texture = std::make_unique<Texture2D>();
    texture->storage(RGBA32F, picture.width, picture.height, 1);
    texture->set_filter(NEAREST);
    texture->set_wrap(CLAMP_TO_EDGE);
    texture->image(0, RGBA, FLOAT, picture.pixels.data());
    return texture;
}

// Fills the framebuffer it draws into with one colour.
class Fill : public Renderable {
public:
    explicit Fill(const Rgba &color)
        : color_(color)
    {}

    void render(Renderer &, const Tag &) const override
    {
        glClearColor(color_[0], color_[1], color_[2], color_[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    Rgba color_;
};

// A target that keeps what the effects draw without rounding or clamping.
inline std::unique_ptr<RenderTarget> make_float_target(unsigned width, unsigned height)
{
    return std::make_unique<RenderTarget>(width, height,
                                          (RenderTargetFormat(OUTPUT_COLOR), RGBA32F));
}

// The colour of the framebuffer, which stays bound.
inline Picture read_picture(Framebuffer &framebuffer)
{
    framebuffer.bind();
    Picture picture(framebuffer.get_width(), framebuffer.get_height());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(picture.width), static_cast<GLsizei>(picture.height),
                 GL_RGBA, GL_FLOAT, picture.pixels.data());
    return picture;
}

} // namespace Qor::GL::Testing

#endif
