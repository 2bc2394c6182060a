/*
 * Makes small images with predictable pixels and reads images and texture levels back as byte
 * vectors, so that a test can compare what went in with what GL holds. Reading a texture goes
 * through the texture classes to bind it and to GL directly for the size and data. It leaves unit
 * 0 active and without a texture, and the pack alignment at 1.
 */
#ifndef QOR_GL_TESTING_TEXTUREIMAGES_H_
#define QOR_GL_TESTING_TEXTUREIMAGES_H_

#include "gl/texture.h"
#include "gl/texunit.h"
#include "graphics/image.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace Qor::GL::Testing {

// A 2x1 24-bit bitmap file, for loaders that open an image by name.
inline constexpr char bitmap_file[] = "BM\x3e\0\0\0\0\0\0\0\x36\0\0\0"
                                      "\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0"
                                      "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                      "\x01\x02\x03\x04\x05\x06\0\0";
// Leaves out the null that ends the string literal.
inline constexpr unsigned bitmap_file_size = sizeof bitmap_file - 1;

// An RGBA image whose rows come in bands of band_rows: red is first_band plus 10 per band,
// green the row, blue the column.
inline Graphics::Image banded_image(unsigned width, unsigned height, unsigned band_rows,
                                    unsigned first_band = 10)
{
    Graphics::Image image;
    image.format = Graphics::RGBA;
    image.width = width;
    image.height = height;
    image.stride = width * 4;
    image.allocate_pixels();
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            char *pixel = image.pixels + y * image.stride + x * 4;
            // With band_rows 2 and first_band 10, row 5 lies in band 5 / 2 = 2 and gets red 10 +
            // 20 = 30.
            pixel[0] = static_cast<char>(first_band + y / band_rows * 10);
            pixel[1] = static_cast<char>(y);
            pixel[2] = static_cast<char>(x);
            pixel[3] = static_cast<char>(255);
        }
    }
    return image;
}

inline std::vector<std::uint8_t> pixels_of(const Graphics::Image &image, unsigned first_row = 0,
                                           unsigned rows = 0)
{
    const char *begin = image.pixels + std::size_t(first_row) * image.stride;
    // Zero rows means all from first_row to the end.
    const std::size_t size = std::size_t(rows ? rows : image.height - first_row) * image.stride;
    return std::vector<std::uint8_t>(begin, begin + size);
}

// One level of a texture as RGBA bytes; image_target is the face for a cube map.
inline std::vector<std::uint8_t> read_texture(Texture &texture, GLenum image_target,
                                              unsigned level, GLenum format = GL_RGBA)
{
    texture.bind_to(0, false);
    // GL level queries act on the active unit, which bind_to need not change.
    TexUnit::get_unit(0).bind();
    const auto lv = static_cast<GLint>(level);
    GLint width = 0, height = 1, depth = 1;
    glGetTexLevelParameteriv(image_target, lv, GL_TEXTURE_WIDTH, &width);
    if (image_target != GL_TEXTURE_1D)
        glGetTexLevelParameteriv(image_target, lv, GL_TEXTURE_HEIGHT, &height);
    if (image_target == GL_TEXTURE_3D || image_target == GL_TEXTURE_2D_ARRAY)
        glGetTexLevelParameteriv(image_target, lv, GL_TEXTURE_DEPTH, &depth);
    // Formats other than GL_RGBA are sized at one byte per texel, so pass single-component ones.
    const unsigned components = format == GL_RGBA ? 4 : 1;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * depth * components);
    // GL's default alignment of 4 would pad a 3-byte row to 4 and write past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(image_target, lv, format, GL_UNSIGNED_BYTE, pixels.data());
    Texture::unbind_from(0);
    return pixels;
}

} // namespace Qor::GL::Testing

#endif
