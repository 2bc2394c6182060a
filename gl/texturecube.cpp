/*
 * Implements cube map textures on top of the shared sized-texture storage: every upload names a
 * face, and the face value is turned into an index from 0 to 5 that also selects its direction
 * vectors. Loader statements end up in the image and storage methods. An image given without
 * earlier storage defines it from the image's own size and format; after that, each image must
 * match the size.
 */
#include "gl/texturecube.h"

#include "gl/bindrestore.h"
#include "gl/enumtext.h"
#include "gl/extensions/arb_texture_cube_map.h"
#include "gl/extensions/require.h"
#include "gl/incompatible_data.h"
#include "gl/loadimage.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Qor::GL {

namespace {

using Vector3 = LinAl::Vector<float, 3>;

// Evaluated as the base class argument, so the requirement is checked before the base constructor
// runs. The static keeps the check to one success; if it throws, the next texture tries again.
GLenum cube_map_target()
{
    static Require cube_map(ARB_texture_cube_map);
    return GL_TEXTURE_CUBE_MAP;
}

// Ordered like the faces, so get_face_index selects a row here and in axes below. Face 0 looks
// along +X; its axes {5, 3} make s run along -Z and t along -Y.
constexpr Vector3 directions[6] = {
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
};

// Indices into directions of each face's s and t axes.
constexpr unsigned axes[6][2] = {{5, 3}, {4, 3}, {0, 4}, {0, 5}, {0, 3}, {1, 3}};

constexpr EnumText<TextureCubeFace> face_texts[] = {
    {"POSITIVE_X", POSITIVE_X}, {"NEGATIVE_X", NEGATIVE_X}, {"POSITIVE_Y", POSITIVE_Y},
    {"NEGATIVE_Y", NEGATIVE_Y}, {"POSITIVE_Z", POSITIVE_Z}, {"NEGATIVE_Z", NEGATIVE_Z},
};

} // namespace

void operator>>(const LexicalConverter &conv, TextureCubeFace &face)
{
    face = parse_enum_text<TextureCubeFace>(conv, face_texts, "TextureCubeFace");
}

TextureCube::Loader::Loader(TextureCube &texture)
    : DerivedObjectLoader<TextureCube, Texture::Loader>(texture)
{
    init();
}

TextureCube::Loader::Loader(TextureCube &texture, DataFile::Collection &collection)
    : DerivedObjectLoader<TextureCube, Texture::Loader>(texture, collection)
{
    init();
}

void TextureCube::Loader::init()
{
    add("external_image", &Loader::external_image);
    add("image_data", &Loader::image_data);
    add("raw_data", &Loader::raw_data);
    add("storage", &Loader::storage);
}

void TextureCube::Loader::external_image(TextureCubeFace face, const std::string &name)
{
    const Graphics::Image img = load_collection_image(get_collection(), name);
    get_object().image(face, img, get_srgb());
}

void TextureCube::Loader::image_data(TextureCubeFace face, const std::string &data)
{
    const Graphics::Image img = decode_image(data);
    get_object().image(face, img, get_srgb());
}

void TextureCube::Loader::raw_data(TextureCubeFace face, const std::string &data)
{
    TextureCube &texture = get_object();
    const PixelFormat base = get_base_pixelformat(texture.get_format());
    // The upload passes a bare pointer with no length, so the byte count is checked here first.
    // Size and format come from the texture, which means storage has to be given earlier.
    check_raw_data(data, texture.get_size(), texture.get_size(), 1, base,
                   "TextureCube::Loader::raw_data");
    texture.image(face, 0, base, UNSIGNED_BYTE, data.data());
}

void TextureCube::Loader::storage(PixelFormat format, unsigned size)
{
    get_object().storage(format, size, 0);
}

TextureCube::TextureCube()
    : SizedTexture(cube_map_target())
{
}

TextureCube::~TextureCube() = default;

void TextureCube::storage(PixelFormat format, unsigned size, unsigned levels)
{
    const unsigned limit = get_size_limit(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    define_storage(format, {size, size, 1}, {limit, limit, 1}, levels);
}

void TextureCube::image(TextureCubeFace face, unsigned level, PixelFormat format, DataType type,
                        const void *data)
{
    // A level past the chain has no width. Without storage this test is passed over and
    // upload_level deals with the call.
    if (has_storage() && !get_level_extent(level).width)
        throw std::out_of_range("TextureCube::image");
    get_face_index(face);
    upload_level(face, level, format, type, data);
}

void TextureCube::sub_image(TextureCubeFace face, unsigned level, int x, int y, unsigned width,
                            unsigned height, PixelFormat format, DataType type, const void *data)
{
    get_face_index(face);
    upload_box(face, level, x, y, 0, {width, height, 1}, format, type, data);
}

void TextureCube::image(TextureCubeFace face, const Graphics::Image &img, bool srgb)
{
    const PixelFormat format = pixelformat_from_graphics(img.format);
    const unsigned size = get_size();
    // Size 0 means no storage yet, and then any square image that is not empty will do; otherwise
    // both sides must equal the size.
    if (size ? img.width != size || img.height != size : !img.width || img.width != img.height)
        throw incompatible_data("TextureCube::image");
    // Done before storage is defined, so that a bad face leaves the texture without storage.
    get_face_index(face);
    const PixelStore store = PixelStore::from_image(img);
    if (!size)
        storage(storage_pixelformat_from_graphics(img.format, srgb), img.width, 0);
    BindRestore<PixelStore> unpack(store);
    image(face, 0, format, UNSIGNED_BYTE, img.pixels);
}

void TextureCube::image(const Graphics::Image &img, bool srgb)
{
    // Computed in 64 bits because 6 times the width can overflow: a width of 2^30 would wrap to
    // 2147483648 in 32 bits.
    if (!img.width || img.height != 6 * std::uint64_t(img.width))
        throw incompatible_data("TextureCube::image");
    const PixelFormat format = pixelformat_from_graphics(img.format);
    if (has_storage() && img.width != get_size())
        throw incompatible_data("TextureCube::image");
    const PixelStore store = PixelStore::from_image(img);
    // Unlike the one-face version, the chain follows the filter: a filter without mipmaps gets a
    // single level.
    if (!has_storage())
        storage(storage_pixelformat_from_graphics(img.format, srgb), img.width,
                is_mipmapped(get_min_filter()) ? get_mipmap_levels() : 1);
    BindRestore<PixelStore> unpack(store);
    // Faces follow one another in memory: with 4 texels a row and a stride of 16, each takes 64
    // bytes and face 5 starts at byte 320.
    const std::size_t face_bytes = std::size_t(get_size()) * img.stride;
    for (unsigned i = 0; i < 6; ++i)
        image(enumerate_faces(i), 0, format, UNSIGNED_BYTE, img.pixels + i * face_bytes);
}

TextureCubeFace TextureCube::enumerate_faces(unsigned index)
{
    if (index > 5)
        throw std::out_of_range("TextureCube::enumerate_faces");
    return static_cast<TextureCubeFace>(POSITIVE_X + index);
}

unsigned TextureCube::get_face_index(TextureCubeFace face)
{
    // NEGATIVE_Y gives 3; a value under POSITIVE_X would wrap to a large index.
    const unsigned index = face - POSITIVE_X;
    if (face < POSITIVE_X || index > 5)
        throw std::invalid_argument("TextureCube::get_face_index");
    return index;
}

const LinAl::Vector<float, 3> &TextureCube::get_face_direction(TextureCubeFace face)
{
    return directions[get_face_index(face)];
}

const LinAl::Vector<float, 3> &TextureCube::get_s_direction(TextureCubeFace face)
{
    return directions[axes[get_face_index(face)][0]];
}

const LinAl::Vector<float, 3> &TextureCube::get_t_direction(TextureCubeFace face)
{
    return directions[axes[get_face_index(face)][1]];
}

LinAl::Vector<float, 3> TextureCube::get_texel_direction(TextureCubeFace face, unsigned u,
                                                         unsigned v) const
{
    const float size = static_cast<float>(get_size());
    // Maps texel centres into -1 to 1: with size 4, u = 0 gives -0.75 and u = 3 gives 0.75. The
    // size is a divisor, so storage must be defined first.
    const float s = (static_cast<float>(u) + 0.5f) * 2.0f / size - 1.0f;
    const float t = (static_cast<float>(v) + 0.5f) * 2.0f / size - 1.0f;
    return get_face_direction(face) + s * get_s_direction(face) + t * get_t_direction(face);
}

std::uint64_t TextureCube::get_data_size() const
{
    if (!get_id())
        return 0;
    // Counts level 0 of the six faces and no smaller levels; a size of 256 in RGBA8 gives 1572864
    // bytes.
    return std::uint64_t(get_size()) * get_size() * get_pixel_size(get_format()) * 6;
}

} // namespace Qor::GL
