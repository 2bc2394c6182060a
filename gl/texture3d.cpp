#include "gl/texture3d.h"

#include "gl/bindrestore.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/require.h"
#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Qor::GL {

namespace {

GLenum texture3d_target()
{
    static Require texture3d(EXT_texture3D);
    return GL_TEXTURE_3D;
}

unsigned shifted(unsigned value, unsigned level)
{
    return level < 32 ? value >> level : 0;
}

std::uint32_t level_bits(unsigned count)
{
    return count >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << count) - 1;
}

unsigned integer_sqrt(unsigned value)
{
    unsigned root = 0;
    while (std::uint64_t(root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

} // namespace

Texture3D::Loader::Loader(Texture3D &texture)
    : DerivedObjectLoader<Texture3D, Texture::Loader>(texture)
{
    init();
}

Texture3D::Loader::Loader(Texture3D &texture, DataFile::Collection &collection)
    : DerivedObjectLoader<Texture3D, Texture::Loader>(texture, collection)
{
    init();
}

void Texture3D::Loader::init()
{
    add("raw_data", &Loader::raw_data);
    add("storage", &Loader::storage);
}

void Texture3D::Loader::raw_data(const std::string &data)
{
    Texture3D &texture = get_object();
    const PixelFormat base = get_base_pixelformat(texture.get_format());
    check_raw_data(data, texture.width_, texture.height_, texture.depth_, base,
                   "Texture3D::Loader::raw_data");
    texture.image(0, base, UNSIGNED_BYTE, data.data());
}

void Texture3D::Loader::storage(PixelFormat format, unsigned width, unsigned height,
                                unsigned depth)
{
    get_object().storage(format, width, height, depth, 0);
}

Texture3D::Texture3D()
    : Texture(texture3d_target())
{
}

Texture3D::Texture3D(GLenum target)
    : Texture(target)
{
}

Texture3D::~Texture3D() = default;

bool Texture3D::is_array() const
{
    return get_target() == GL_TEXTURE_2D_ARRAY;
}

void Texture3D::storage(PixelFormat format, unsigned width, unsigned height, unsigned depth,
                        unsigned levels)
{
    if (width_)
        throw invalid_operation("Texture3D::storage");
    // Array layers have a limit of their own; array images are limited as 2D ones.
    const unsigned limit =
        get_size_limit(is_array() ? GL_MAX_TEXTURE_SIZE : GL_MAX_3D_TEXTURE_SIZE);
    const unsigned depth_limit = is_array() ? get_size_limit(GL_MAX_ARRAY_TEXTURE_LAYERS) : limit;
    if (!width || !height || !depth || width > limit || height > limit || depth > depth_limit)
        throw std::invalid_argument("Texture3D::storage");
    set_internal_format(format);
    width_ = width;
    height_ = height;
    depth_ = depth;
    const unsigned chain = get_n_levels();
    levels_ = levels ? std::min(levels, chain) : chain;
}

unsigned Texture3D::get_n_levels() const
{
    unsigned size = std::max(width_, height_);
    if (!is_array())
        size = std::max(size, depth_);
    return static_cast<unsigned>(std::bit_width(size));
}

void Texture3D::get_level_size(unsigned level, unsigned &width, unsigned &height,
                               unsigned &depth) const
{
    width = shifted(width_, level);
    height = shifted(height_, level);
    depth = is_array() ? depth_ : shifted(depth_, level);
    if (!width && !height && !depth)
        return;
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    depth = std::max(depth, 1u);
}

void Texture3D::allocate(unsigned level)
{
    if (!width_)
        throw invalid_operation("Texture3D::allocate");
    if (level >= levels_)
        throw std::invalid_argument("Texture3D::allocate");
    if (allocated_ & (1u << level))
        return;
    if (ARB_texture_storage) {
        const auto levels = static_cast<GLsizei>(levels_);
        const auto w = static_cast<GLsizei>(width_);
        const auto h = static_cast<GLsizei>(height_);
        const auto d = static_cast<GLsizei>(depth_);
        if (ARB_direct_state_access) {
            glTextureStorage3D(get_id(), levels, get_format(), w, h, d);
        } else {
            UnitZeroBinding scope(*this);
            glTexStorage3D(get_target(), levels, get_format(), w, h, d);
        }
        allocated_ |= level_bits(levels_);
        return;
    }
    const PixelFormat base = get_base_pixelformat(get_format());
    image(level, base, get_default_data_type(base), nullptr);
}

void Texture3D::image(unsigned level, PixelFormat format, DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture3D::image");
    unsigned w, h, d;
    get_level_size(level, w, h, d);
    if (ARB_texture_storage) {
        sub_image(level, 0, 0, 0, w, h, d, format, type, data);
        return;
    }
    static Require texture3d(EXT_texture3D);
    if (level >= levels_)
        throw std::invalid_argument("Texture3D::image");
    {
        UnitZeroBinding scope(*this);
        glTexImage3D(get_target(), static_cast<GLint>(level), static_cast<GLint>(get_format()),
                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(d), 0,
                     get_upload_format(format), type, data);
    }
    allocated_ |= 1u << level;
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0) {
        generate_mipmap();
        allocated_ |= level_bits(get_n_levels());
    }
}

void Texture3D::sub_image(unsigned level, int x, int y, int z, unsigned width, unsigned height,
                          unsigned depth, PixelFormat format, DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture3D::image");
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    const auto d = static_cast<GLsizei>(depth);
    const auto lv = static_cast<GLint>(level);
    if (ARB_direct_state_access) {
        allocate(level);
        glTextureSubImage3D(get_id(), lv, x, y, z, w, h, d, get_upload_format(format), type, data);
    } else {
        static Require texture3d(EXT_texture3D);
        UnitZeroBinding scope(*this);
        allocate(level);
        glTexSubImage3D(get_target(), lv, x, y, z, w, h, d, get_upload_format(format), type, data);
    }
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0)
        generate_mipmap();
}

void Texture3D::image(const Graphics::Image &img, bool srgb)
{
    if (!img.width || !img.height)
        throw incompatible_data("Texture3D::load_image");
    unsigned slices = depth_;
    if (!slices) {
        if (img.height % img.width)
            throw incompatible_data("Texture3D::load_image");
        slices = img.height / img.width;
    }
    const unsigned levels = is_mipmapped(get_min_filter()) ? get_mipmap_levels() : 1;
    upload_slices(img, slices, storage_pixelformat_from_graphics(img.format, srgb), levels);
}

void Texture3D::load_image(const std::string &file, int z)
{
    if (z < 1 && z != -1 && z != -2)
        throw std::invalid_argument("Texture3D::load_image");
    Graphics::Image img;
    img.load_file(file);
    if (!img.width || !img.height)
        throw incompatible_data("Texture3D::load_image");
    unsigned slices = static_cast<unsigned>(z);
    if (z == -1) {
        slices = img.height / img.width;
        if (img.height % img.width)
            slices = 0;
    } else if (z == -2) {
        slices = integer_sqrt(img.height);
        if (slices * slices != img.height)
            slices = 0;
    }
    upload_slices(img, slices, storage_pixelformat_from_graphics(img.format, false), 0);
}

void Texture3D::upload_slices(const Graphics::Image &img, unsigned slices,
                              PixelFormat storage_format, unsigned levels)
{
    if (!slices || img.height % slices)
        throw incompatible_data("Texture3D::load_image");
    const unsigned slice_height = img.height / slices;
    const PixelFormat format = pixelformat_from_graphics(img.format);
    const PixelStore store = PixelStore::from_image(img);
    if (!width_)
        storage(storage_format, img.width, slice_height, slices, levels);
    else if (img.width != width_ || slice_height != height_ || slices != depth_)
        throw incompatible_data("Texture3D::load_image");
    BindRestore<PixelStore> unpack(store);
    image(0, format, UNSIGNED_BYTE, img.pixels);
}

std::uint64_t Texture3D::get_data_size() const
{
    if (!get_id())
        return 0;
    return std::uint64_t(width_) * height_ * depth_ * get_pixel_size(get_format());
}

} // namespace Qor::GL
