/*
 * Backs one-dimensional textures by handing SizedTexture boxes whose height and depth are 1. A
 * storage call fixes format, width and level count; image and sub_image then upload into those
 * levels, and the overload for decoded images defines the storage itself when there is none. The
 * loader's keywords end in the same calls, and raw data are checked against the storage given
 * before them.
 */
#include "gl/texture1d.h"

#include "gl/bindrestore.h"
#include "gl/extensions/qor_texture1d.h"
#include "gl/extensions/require.h"
#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <cstdint>

namespace Qor::GL {

namespace {

GLenum texture1d_target()
{
    // A function-local static, constructed once when the first Texture1D is made and not at
    // program start. As part of the base constructor's argument it runs before SizedTexture is
    // built.
    static Require texture1d(QOR_texture1D);
    return GL_TEXTURE_1D;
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
    check_raw_data(data, texture.get_width(), 1, 1, base, "Texture1D::Loader::raw_data");
    texture.image(0, base, UNSIGNED_BYTE, data.data());
}

void Texture1D::Loader::storage(PixelFormat format, unsigned width)
{
    get_object().storage(format, width, 0);
}

Texture1D::Texture1D()
    : SizedTexture(texture1d_target())
{
}

Texture1D::~Texture1D() = default;

void Texture1D::storage(PixelFormat format, unsigned width, unsigned levels)
{
    define_storage(format, {width, 1, 1}, {get_size_limit(GL_MAX_TEXTURE_SIZE), 1, 1}, levels);
}

void Texture1D::image(unsigned level, PixelFormat format, DataType type, const void *data)
{
    upload_level(get_target(), level, format, type, data);
}

void Texture1D::sub_image(unsigned level, int x, unsigned width, PixelFormat format,
                          DataType type, const void *data)
{
    upload_box(get_target(), level, x, 0, 0, {width, 1, 1}, format, type, data);
}

void Texture1D::image(const Graphics::Image &img, bool srgb)
{
    if (img.height != 1)
        throw incompatible_data("Texture1D::image");
    const PixelFormat format = pixelformat_from_graphics(img.format);
    const unsigned width = get_width();
    // With a storage the widths must agree, so 256 rejects a row of 128; without one only an empty
    // row is refused. Nothing has been defined yet when this throws.
    if (width ? img.width != width : !img.width)
        throw incompatible_data("Texture1D::image");
    // The image's own unpack state, so that skips or row lengths of a bound store are not
    // applied to it.
    const PixelStore store = PixelStore::from_image(img);
    // A filter without mipmaps needs one level only; otherwise the texture's own setting decides,
    // with 0 for the full chain.
    if (!width)
        storage(storage_pixelformat_from_graphics(img.format, srgb), img.width,
                is_mipmapped(get_min_filter()) ? get_mipmap_levels() : 1);
    BindRestore<PixelStore> binding(store);
    image(0, format, UNSIGNED_BYTE, img.pixels);
}

std::uint64_t Texture1D::get_data_size() const
{
    if (!get_id())
        return 0;
    // Level 0 only: 256 LUMINANCE texels of one byte give 256.
    return std::uint64_t(get_width()) * get_pixel_size(get_format());
}

} // namespace Qor::GL
