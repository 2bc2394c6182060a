/*
 * Defines the storage of a volume texture and fills it from raw texels, images or data files, both
 * for 3D textures and, by way of is_array, for 2D arrays. Raw uploads need storage first; whole
 * images define it themselves if it is missing, once upload_slices has cut their rows into slices.
 * Uploads end in image or sub_image, which hand the data to the base class and then record in
 * filled_ which slices of level 0 are whole. get_unfilled_slice reads that record.
 */
#include "gl/texture3d.h"

#include "gl/bindrestore.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/require.h"
#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Qor::GL {

namespace {

GLenum texture3d_target()
{
    static Require texture3d(EXT_texture3D);
    return GL_TEXTURE_3D;
}

unsigned integer_sqrt(unsigned value)
{
    unsigned root = 0;
    // The product is taken in 64 bits: for 4294967295 the loop stops at root 65535, where 65536 *
    // 65536 would wrap to 0 in 32 bits and keep it going.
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
    // The storage command must come before raw_data, since format and size are taken from the
    // texture. The length is checked first because the upload gets only a pointer: RGBA 1 x 1 x 2
    // needs 8 bytes.
    const PixelFormat base = get_base_pixelformat(texture.get_format());
    check_raw_data(data, texture.get_width(), texture.get_height(), texture.get_depth(), base,
                   "Texture3D::Loader::raw_data");
    texture.image(0, base, UNSIGNED_BYTE, data.data());
}

void Texture3D::Loader::storage(PixelFormat format, unsigned width, unsigned height,
                                unsigned depth)
{
    get_object().storage(format, width, height, depth, 0);
}

Texture3D::Texture3D()
    : SizedTexture(texture3d_target())
{
}

Texture3D::Texture3D(GLenum target)
    : SizedTexture(target)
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
    // Array layers have a limit of their own; array images are limited as 2D ones.
    const unsigned limit =
        get_size_limit(is_array() ? GL_MAX_TEXTURE_SIZE : GL_MAX_3D_TEXTURE_SIZE);
    const unsigned depth_limit = is_array() ? get_size_limit(GL_MAX_ARRAY_TEXTURE_LAYERS) : limit;
    define_storage(format, {width, height, depth}, {limit, limit, depth_limit}, levels);
    // Reset only after define_storage has accepted the values, so a refused call leaves the old
    // record as it was.
    filled_.assign(depth, false);
}

void Texture3D::get_level_size(unsigned level, unsigned &width, unsigned &height,
                               unsigned &depth) const
{
    const Extent size = get_level_extent(level);
    width = size.width;
    height = size.height;
    depth = size.depth;
}

std::optional<unsigned> Texture3D::get_unfilled_slice() const
{
    const auto unfilled = std::find(filled_.begin(), filled_.end(), false);
    if (unfilled == filled_.end())
        return std::nullopt;
    return static_cast<unsigned>(unfilled - filled_.begin());
}

void Texture3D::image(unsigned level, PixelFormat format, DataType type, const void *data)
{
    upload_level(get_target(), level, format, type, data);
    if (level == 0)
        filled_.assign(filled_.size(), true);
}

void Texture3D::sub_image(unsigned level, int x, int y, int z, unsigned width, unsigned height,
                          unsigned depth, PixelFormat format, DataType type, const void *data)
{
    upload_box(get_target(), level, x, y, z, {width, height, depth}, format, type, data);
    // Only a box with the full width and height of level 0 completes slices; partial boxes that
    // together cover one do not count.
    if (level != 0 || x != 0 || y != 0 || width != get_width() || height != get_height())
        return;
    // The slices of the box within the storage.
    const auto first = static_cast<std::size_t>(std::max(z, 0));
    const std::size_t end = std::min(filled_.size(), first + depth);
    for (std::size_t slice = first; slice < end; ++slice)
        filled_[slice] = true;
}

void Texture3D::image(const Graphics::Image &img, bool srgb)
{
    if (!img.width || !img.height)
        throw incompatible_data("Texture3D::load_image");
    unsigned slices = get_depth();
    if (!has_storage()) {
        // Without storage the slices are taken as square: 2 x 8 gives 4 slices, while 3 x 8 leaves
        // 2 rows over and is refused.
        if (img.height % img.width)
            throw incompatible_data("Texture3D::load_image");
        slices = img.height / img.width;
    }
    // Matters only while storage is still to be defined, so the minification filter has to be set
    // before this call.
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
        // As many slices as rows in a slice needs a square row count: 16 rows give 4 slices of 4,
        // while 18 rows give 0, which upload_slices refuses.
        slices = integer_sqrt(img.height);
        if (slices * slices != img.height)
            slices = 0;
    }
    upload_slices(img, slices, storage_pixelformat_from_graphics(img.format, false), 0);
}

void Texture3D::upload_slices(const Graphics::Image &img, unsigned slices,
                              PixelFormat storage_format, unsigned levels)
{
    // The zero test has to stand first, as a remainder by 0 is undefined.
    if (!slices || img.height % slices)
        throw incompatible_data("Texture3D::load_image");
    const unsigned slice_height = img.height / slices;
    const PixelFormat format = pixelformat_from_graphics(img.format);
    const PixelStore store = PixelStore::from_image(img);
    if (!has_storage())
        storage(storage_format, img.width, slice_height, slices, levels);
    else if (img.width != get_width() || slice_height != get_height() || slices != get_depth())
        throw incompatible_data("Texture3D::load_image");
    BindRestore<PixelStore> unpack(store);
    image(0, format, UNSIGNED_BYTE, img.pixels);
}

std::uint64_t Texture3D::get_data_size() const
{
    if (!get_id())
        return 0;
    // Counts level 0 alone. The cast comes first to make the whole product 64 bits wide: 2048 x
    // 2048 x 2048 texels of 4 bytes are 34359738368 bytes.
    return std::uint64_t(get_width()) * get_height() * get_depth() * get_pixel_size(get_format());
}

} // namespace Qor::GL
