/*
 * Routes allocation and uploads of mipmapped textures through one of two storage models. With
 * ARB_texture_storage the first allocation creates all declared levels at once, and a whole-level
 * upload becomes a box upload; without it levels are defined singly, and a box upload first
 * defines a missing level without data. define_storage has to come first, because the size, format
 * and level count it records drive the rest, while allocated_ remembers which levels exist. The
 * helpers at the end issue the GL calls, by texture name or through a temporary binding.
 */
#include "gl/sizedtexture.h"

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_texture1d.h"
#include "gl/extensions/require.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/out_of_memory.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Qor::GL {

struct SizedTexture::Operations {
    const char *storage;
    const char *allocate;
    const char *image;
    const char *sub_image;
};

namespace {

// Shifting a 32-bit value by 32 or more is undefined in C++, so such levels give 0 explicitly.
unsigned shifted(unsigned value, unsigned level)
{
    return level < 32 ? value >> level : 0;
}

} // namespace

SizedTexture::SizedTexture(GLenum target)
    : Texture(target)
{
}

const SizedTexture::Operations &SizedTexture::operations() const
{
    // The tables are static because a reference to one is returned. For 1D and volume textures
    // sub_image repeats the image text, so a failed box upload there is reported as an image
    // operation.
    static constexpr Operations texture1d{"Texture1D::storage", "Texture1D::allocate",
                                          "Texture1D::image", "Texture1D::image"};
    static constexpr Operations cube_map{"TextureCube::storage", "TextureCube::allocate",
                                         "TextureCube::image", "TextureCube::sub_image"};
    static constexpr Operations volume{"Texture3D::storage", "Texture3D::allocate",
                                       "Texture3D::image", "Texture3D::image"};
    if (get_target() == GL_TEXTURE_1D)
        return texture1d;
    return is_cube_map() ? cube_map : volume;
}

// The number selects the GL function family. A cube map counts as 2 because its faces are uploaded
// as separate 2D images, a 2D array as 3 because its layers are the third axis.
unsigned SizedTexture::get_dimensions() const
{
    if (get_target() == GL_TEXTURE_1D)
        return 1;
    return is_cube_map() ? 2 : 3;
}

bool SizedTexture::is_layered() const
{
    return get_target() == GL_TEXTURE_2D_ARRAY;
}

bool SizedTexture::is_cube_map() const
{
    return get_target() == GL_TEXTURE_CUBE_MAP;
}

void SizedTexture::define_storage(PixelFormat format, const Extent &size, const Extent &limits,
                                  unsigned levels)
{
    if (has_storage())
        throw invalid_operation(operations().storage);
    // Refusing a zero on any axis is what lets has_storage look at the width alone.
    if (!size.width || !size.height || !size.depth || size.width > limits.width ||
        size.height > limits.height || size.depth > limits.depth)
        throw std::invalid_argument(operations().storage);
    // Comes before size_ is set, so that an exception from here leaves the texture without storage
    // and define_storage can be tried again.
    set_internal_format(format, operations().storage);
    size_ = size;
    // get_n_levels reads size_, so the size has to be stored by now. A 16x16x1 cube map has a
    // chain of 5: asking for 9 levels or for 0 gives 5, asking for 3 gives 3.
    const unsigned chain = get_n_levels();
    levels_ = levels ? std::min(levels, chain) : chain;
}

unsigned SizedTexture::get_n_levels() const
{
    if (!has_storage())
        return 0;
    // Layers are not halved from level to level, so they must not lengthen the chain: 8x8 with 100
    // layers has 4 levels, while a volume of 8x8x100 has 7.
    const unsigned halved_depth = is_layered() ? 1 : size_.depth;
    const unsigned longest = std::max({size_.width, size_.height, halved_depth});
    return static_cast<unsigned>(std::bit_width(longest));
}

SizedTexture::Extent SizedTexture::get_level_extent(unsigned level) const
{
    Extent size{shifted(size_.width, level), shifted(size_.height, level),
                is_layered() ? size_.depth : shifted(size_.depth, level)};
    if (!size.width && !size.height && !size.depth)
        return size;
    // Shorter axes stay at 1 while the longest is still shrinking: an 8x2x1 volume is 2x1x1 at
    // level 2.
    size.width = std::max(size.width, 1u);
    size.height = std::max(size.height, 1u);
    size.depth = std::max(size.depth, 1u);
    return size;
}

void SizedTexture::allocate(unsigned level)
{
    if (!has_storage())
        throw invalid_operation(operations().allocate);
    // This also keeps the shift below in range, since a chain has at most 32 levels.
    if (level >= levels_)
        throw std::invalid_argument(operations().allocate);
    if (allocated_ & (1u << level))
        return;
    if (ARB_texture_storage) {
        // GL errors persist until they are read, so older ones are cleared to keep them from being
        // blamed on this allocation.
        clear_gl_errors();
        store_levels();
        check_allocation(operations().allocate);
        // One call created the declared levels together, so they are all marked, and only once the
        // check has passed.
        allocated_ |= level_mask(levels_);
        return;
    }
    const PixelFormat base = get_base_pixelformat(get_format());
    const DataType type = get_default_data_type(base);
    if (!is_cube_map()) {
        // Null data reserves the level without filling it. This cannot recurse, because
        // upload_level comes back to allocate only with ARB_texture_storage.
        upload_level(get_target(), level, base, type, nullptr);
        return;
    }
    for (GLenum face = 0; face < 6; ++face)
        upload_level(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, base, type, nullptr);
}

void SizedTexture::upload_level(GLenum image, unsigned level, PixelFormat format, DataType type,
                                const void *data)
{
    if (!has_storage())
        throw invalid_operation(operations().image);
    const Extent size = get_level_extent(level);
    // Immutable storage rejects glTexImage calls, so the whole level is replaced as a box at
    // offset 0. The level's range is then checked by allocate inside upload_box.
    if (ARB_texture_storage) {
        upload_box(image, level, 0, 0, 0, size, format, type, data);
        return;
    }
    if (level >= levels_)
        throw std::invalid_argument(operations().image);
    // Defining a level again reuses its storage; the level bit of a cube map covers six faces.
    const bool first = !(allocated_ & (1u << level)) || is_cube_map();
    if (first)
        clear_gl_errors();
    define_level(image, level, size, format, type, data);
    if (first)
        check_allocation(operations().image);
    allocated_ |= 1u << level;
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0) {
        generate_mipmap();
        allocated_ |= level_mask(get_n_levels());
    }
}

void SizedTexture::upload_box(GLenum image, unsigned level, int x, int y, int z,
                              const Extent &size, PixelFormat format, DataType type,
                              const void *data)
{
    if (!has_storage())
        throw invalid_operation(operations().sub_image);
    // Sub-image calls need an existing level, so this must precede replace_box.
    allocate(level);
    replace_box(image, level, x, y, z, size, format, type, data);
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0)
        generate_mipmap();
}

void SizedTexture::store_levels() const
{
    const auto levels = static_cast<GLsizei>(levels_);
    const GLenum format = get_format();
    const auto width = static_cast<GLsizei>(size_.width);
    const auto height = static_cast<GLsizei>(size_.height);
    const auto depth = static_cast<GLsizei>(size_.depth);
    if (ARB_direct_state_access) {
        const GLuint id = get_id();
        if (get_dimensions() == 1)
            glTextureStorage1D(id, levels, format, width);
        else if (get_dimensions() == 2)
            glTextureStorage2D(id, levels, format, width, height);
        else
            glTextureStorage3D(id, levels, format, width, height, depth);
        return;
    }
    UnitZeroBinding scope(*this);
    const GLenum target = get_target();
    if (get_dimensions() == 1)
        glTexStorage1D(target, levels, format, width);
    else if (get_dimensions() == 2)
        glTexStorage2D(target, levels, format, width, height);
    else
        glTexStorage3D(target, levels, format, width, height, depth);
}

void SizedTexture::define_level(GLenum image, unsigned level, const Extent &size,
                                PixelFormat format, DataType type, const void *data) const
{
    if (get_dimensions() == 1 && !glTexImage1D) {
        // Where 1D textures come from the sub-image extension alone, levels cannot be defined.
        throw unsupported_extension("GL_ARB_texture_storage");
    }
    if (get_dimensions() == 3) {
        static Require texture3d(EXT_texture3D);
    }
    const auto lv = static_cast<GLint>(level);
    const auto internal = static_cast<GLint>(get_format());
    const auto width = static_cast<GLsizei>(size.width);
    const auto height = static_cast<GLsizei>(size.height);
    const auto depth = static_cast<GLsizei>(size.depth);
    const GLenum upload = get_upload_format(format);
    UnitZeroBinding scope(*this);
    if (get_dimensions() == 1)
        glTexImage1D(image, lv, internal, width, 0, upload, type, data);
    else if (get_dimensions() == 2)
        glTexImage2D(image, lv, internal, width, height, 0, upload, type, data);
    else
        glTexImage3D(image, lv, internal, width, height, depth, 0, upload, type, data);
}

void SizedTexture::replace_box(GLenum image, unsigned level, int x, int y, int z,
                               const Extent &size, PixelFormat format, DataType type,
                               const void *data) const
{
    const auto lv = static_cast<GLint>(level);
    const auto width = static_cast<GLsizei>(size.width);
    const auto height = static_cast<GLsizei>(size.height);
    const auto depth = static_cast<GLsizei>(size.depth);
    const GLenum upload = get_upload_format(format);
    if (ARB_direct_state_access) {
        const GLuint id = get_id();
        if (get_dimensions() == 1) {
            glTextureSubImage1D(id, lv, x, width, upload, type, data);
        } else if (is_cube_map()) {
            // Named uploads reach a cube face as a layer.
            const auto face = static_cast<GLint>(image - GL_TEXTURE_CUBE_MAP_POSITIVE_X);
            glTextureSubImage3D(id, lv, x, y, face, width, height, 1, upload, type, data);
        } else {
            glTextureSubImage3D(id, lv, x, y, z, width, height, depth, upload, type, data);
        }
        return;
    }
    if (get_dimensions() == 3) {
        static Require texture3d(EXT_texture3D);
    }
    UnitZeroBinding scope(*this);
    if (get_dimensions() == 1)
        glTexSubImage1D(image, lv, x, width, upload, type, data);
    else if (get_dimensions() == 2)
        glTexSubImage2D(image, lv, x, y, width, height, upload, type, data);
    else
        glTexSubImage3D(image, lv, x, y, z, width, height, depth, upload, type, data);
}

} // namespace Qor::GL
