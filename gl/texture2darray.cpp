/*
 * Fills a 2D texture array one layer at a time, from raw texels or from images named in a data
 * file. A layer goes up as a box of depth 1 through Texture3D::sub_image, which also tracks the
 * filled layers. Storage has to be defined before an image can be placed.
 */
#include "gl/texture2darray.h"

#include "gl/bindrestore.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/require.h"
#include "gl/incompatible_data.h"
#include "gl/loadimage.h"
#include "gl/pixelstore.h"
#include "graphics/image.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

GLenum texture_array_target()
{
    // A local static: the requirement is made at the first call, not at program start.
    static Require texture_array(EXT_texture_array);
    return GL_TEXTURE_2D_ARRAY;
}

} // namespace

Texture2DArray::Loader::Loader(Texture2DArray &texture)
    : DerivedObjectLoader<Texture2DArray, Texture3D::Loader>(texture)
{
    init();
}

Texture2DArray::Loader::Loader(Texture2DArray &texture, DataFile::Collection &collection)
    : DerivedObjectLoader<Texture2DArray, Texture3D::Loader>(texture, collection)
{
    init();
}

void Texture2DArray::Loader::init()
{
    add("external_image", &Loader::external_image);
}

void Texture2DArray::Loader::external_image(unsigned layer, const std::string &name)
{
    const Graphics::Image img = load_collection_image(get_collection(), name);
    get_object().layer_image(0, layer, img);
}

Texture2DArray::Texture2DArray()
    : Texture3D(texture_array_target())
{
}

Texture2DArray::~Texture2DArray() = default;

void Texture2DArray::layer_image(unsigned level, unsigned layer, PixelFormat format,
                                 DataType type, const void *data)
{
    unsigned w, h, d;
    get_level_size(level, w, h, d);
    // A level past the chain has d = 0, so this refuses it too. The check must precede the cast
    // below, which would turn 4294967295 into -1.
    if (has_storage() && layer >= d)
        throw std::invalid_argument("Texture2DArray::layer_image");
    sub_image(level, 0, 0, static_cast<int>(layer), w, h, 1, format, type, data);
}

void Texture2DArray::layer_image(unsigned level, unsigned layer, const Graphics::Image &img)
{
    if (!has_storage())
        throw invalid_operation("Texture2DArray::layer_image");
    const PixelFormat format = pixelformat_from_graphics(img.format);
    if (img.width != get_width() || img.height != get_height())
        throw incompatible_data("Texture2DArray::layer_image");
    const PixelStore store = PixelStore::from_image(img);
    // Has to outlive the upload, which reads img.pixels in the layout of store.
    BindRestore<PixelStore> unpack(store);
    layer_image(level, layer, format, UNSIGNED_BYTE, img.pixels);
}

} // namespace Qor::GL
