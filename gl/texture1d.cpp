#include "gl/texture1d.h"

#include "gl/bindrestore.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_texture1d.h"
#include "gl/extensions/require.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Qor::GL {

namespace {

GLenum texture1d_target()
{
    static Require texture1d(QOR_texture1D);
    return GL_TEXTURE_1D;
}

std::uint32_t level_bits(unsigned count)
{
    return count >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << count) - 1;
}

} // namespace

Texture1D::Loader::Loader(Texture1D &texture)
    : DerivedObjectLoader<Texture1D, Texture::Loader>(texture)
{
    init();
}

Texture1D::Loader::Loader(Texture1D &texture, DataFile::Collection &collection)
    : DerivedObjectLoader<Texture1D, Texture::Loader>(texture, collection)
{
    init();
}

void Texture1D::Loader::init()
{
    add("raw_data", &Loader::raw_data);
    add("storage", &Loader::storage);
}

void Texture1D::Loader::raw_data(const std::string &data)
{
    Texture1D &texture = get_object();
    const PixelFormat base = get_base_pixelformat(texture.get_format());
    check_raw_data(data, texture.width_, 1, 1, base, "Texture1D::Loader::raw_data");
    texture.image(0, base, UNSIGNED_BYTE, data.data());
}

void Texture1D::Loader::storage(PixelFormat format, unsigned width)
{
    get_object().storage(format, width, 0);
}

Texture1D::Texture1D()
    : Texture(texture1d_target())
{
}

Texture1D::~Texture1D() = default;

void Texture1D::storage(PixelFormat format, unsigned width, unsigned levels)
{
    if (width_)
        throw invalid_operation("Texture1D::storage");
    if (!width || width > get_size_limit(GL_MAX_TEXTURE_SIZE))
        throw std::invalid_argument("Texture1D::storage");
    set_internal_format(format);
    width_ = width;
    const unsigned chain = get_n_levels();
    levels_ = levels ? std::min(levels, chain) : chain;
}

unsigned Texture1D::get_n_levels() const
{
    return static_cast<unsigned>(std::bit_width(width_));
}

void Texture1D::allocate(unsigned level)
{
    if (!width_)
        throw invalid_operation("Texture1D::allocate");
    if (level >= levels_)
        throw std::invalid_argument("Texture1D::allocate");
    if (allocated_ & (1u << level))
        return;
    if (ARB_texture_storage) {
        const auto levels = static_cast<GLsizei>(levels_);
        const auto w = static_cast<GLsizei>(width_);
        if (ARB_direct_state_access) {
            glTextureStorage1D(get_id(), levels, get_format(), w);
        } else {
            UnitZeroBinding scope(*this);
            glTexStorage1D(get_target(), levels, get_format(), w);
        }
        allocated_ |= level_bits(levels_);
        return;
    }
    const PixelFormat base = get_base_pixelformat(get_format());
    image(level, base, get_default_data_type(base), nullptr);
}

void Texture1D::image(unsigned level, PixelFormat format, DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture1D::image");
    const unsigned width = level < 32 ? width_ >> level : 0;
    if (ARB_texture_storage) {
        sub_image(level, 0, width, format, type, data);
        return;
    }
    if (level >= levels_)
        throw std::invalid_argument("Texture1D::image");
    // Where 1D textures come from the sub-image extension alone, levels cannot be defined.
    if (!glTexImage1D)
        throw unsupported_extension("GL_ARB_texture_storage");
    {
        UnitZeroBinding scope(*this);
        glTexImage1D(get_target(), static_cast<GLint>(level), static_cast<GLint>(get_format()),
                     static_cast<GLsizei>(width), 0, get_upload_format(format), type, data);
    }
    allocated_ |= 1u << level;
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0) {
        generate_mipmap();
        allocated_ |= level_bits(get_n_levels());
    }
}

void Texture1D::sub_image(unsigned level, int x, unsigned width, PixelFormat format,
                          DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture1D::image");
    const auto w = static_cast<GLsizei>(width);
    const auto lv = static_cast<GLint>(level);
    if (ARB_direct_state_access) {
        allocate(level);
        glTextureSubImage1D(get_id(), lv, x, w, get_upload_format(format), type, data);
    } else {
        UnitZeroBinding scope(*this);
        allocate(level);
        glTexSubImage1D(get_target(), lv, x, w, get_upload_format(format), type, data);
    }
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0)
        generate_mipmap();
}

void Texture1D::image(const Graphics::Image &img, bool srgb)
{
    if (img.height != 1)
        throw incompatible_data("Texture1D::image");
    const PixelFormat format = pixelformat_from_graphics(img.format);
    if (width_ ? img.width != width_ : !img.width)
        throw incompatible_data("Texture1D::image");
    // The image's own unpack state, so that skips or row lengths of a bound store are not
    // applied to it.
    const PixelStore store = PixelStore::from_image(img);
    if (!width_)
        storage(storage_pixelformat_from_graphics(img.format, srgb), img.width,
                is_mipmapped(get_min_filter()) ? get_mipmap_levels() : 1);
    BindRestore<PixelStore> binding(store);
    image(0, format, UNSIGNED_BYTE, img.pixels);
}

std::uint64_t Texture1D::get_data_size() const
{
    if (!get_id())
        return 0;
    return std::uint64_t(width_) * get_pixel_size(get_format());
}

} // namespace Qor::GL
