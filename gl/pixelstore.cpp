/*
 * Keeps the layout of upload source data and mirrors it into GL's unpack parameters while the
 * store is current. Setters change the fields first and then call update_parameter, which sends
 * nothing for a store that is not current; bind sends all values at once. When the current store
 * is destroyed or unbound, the default store takes its place, so GL does not keep values that no
 * store describes.
 */
#include "gl/pixelstore.h"

#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/ext_unpack_subimage.h"
#include "gl/extensions/require.h"
#include "gl/pixelformat.h"
#include "graphics/image.h"

#include <algorithm>
#include <stdexcept>

#include <GL/gl.h>

namespace Qor::GL {

namespace {

// Destructors running at exit after the default store must not construct it again.
const PixelStore *default_instance = nullptr;
bool default_destroyed = false;

} // namespace

// Copies the values but not the binding: the same store stays current, and if that is this one, GL
// gets all the new values at once.
PixelStore &PixelStore::operator=(const PixelStore &other)
{
    row_length_ = other.row_length_;
    image_height_ = other.image_height_;
    skip_pixels_ = other.skip_pixels_;
    skip_rows_ = other.skip_rows_;
    skip_images_ = other.skip_images_;
    alignment_ = other.alignment_;
    update_parameter(ALL);
    return *this;
}

PixelStore::~PixelStore()
{
    // Has to come before the rest, so that the default store, when it dies while current, clears
    // the binding instead of binding itself again.
    if (this == default_instance)
        default_destroyed = true;
    if (current() != this)
        return;
    if (default_destroyed)
        set_current(nullptr);
    else
        default_store().bind();
}

const PixelStore &PixelStore::default_store()
{
    static const PixelStore store;
    default_instance = &store;
    return store;
}

// Example: RGB with width 5 and stride 16 gives 16 / 3 = 5 pixels and alignment 8; 15 bytes padded
// to 8 make 16, so the stride is accepted. With stride 17 the alignment is 1, and 15 is not 17.
PixelStore PixelStore::from_image(const Graphics::Image &image)
{
    const unsigned pixel_size = get_component_count(pixelformat_from_graphics(image.format));
    const unsigned stride = image.stride;
    const unsigned row_length = stride / pixel_size;
    // The lowest set bit of the stride is the largest power of two that divides it, capped at 8,
    // the largest alignment GL takes: 12 gives 4. A stride of 0 gives 0, hence the max in the
    // division below.
    const unsigned alignment = std::min(stride & (0u - stride), 8u);
    // GL pads rows of whole pixels to the alignment; other strides cannot be described.
    const std::uint64_t padded = (std::uint64_t(row_length) * pixel_size + alignment - 1) /
                                 std::max(alignment, 1u) * alignment;
    if (stride == 0 || row_length < image.width || padded != stride)
        throw std::invalid_argument("PixelStore::from_image");
    PixelStore store;
    store.set_source_size(row_length, 0);
    store.set_alignment(alignment);
    return store;
}

void PixelStore::set_source_size(unsigned row_length, unsigned image_height)
{
    static Require unpack_subimage(EXT_unpack_subimage);
    row_length_ = row_length;
    image_height_ = image_height;
    update_parameter(SIZE);
}

void PixelStore::set_skip(unsigned pixels, unsigned rows, unsigned images)
{
    static Require unpack_subimage(EXT_unpack_subimage);
    // Only a non-zero image skip needs 3D textures, so 2D uploads work without them.
    if (images) {
        static Require texture3d(EXT_texture3D);
    }
    skip_pixels_ = pixels;
    skip_rows_ = rows;
    skip_images_ = images;
    update_parameter(SKIP);
}

void PixelStore::set_alignment(unsigned alignment)
{
    alignment_ = alignment;
    update_parameter(ALIGNMENT);
}

// Rounds up to the alignment: 5 pixels of 3 bytes are 15, and 16 with alignment 4. The 64-bit
// product keeps large rows from overflowing.
std::uint64_t PixelStore::get_row_stride(unsigned width, unsigned pixel_size) const
{
    const std::uint64_t row = std::uint64_t(row_length_ ? row_length_ : width) * pixel_size;
    if (alignment_ <= 1)
        return row;
    return (row + alignment_ - 1) / alignment_ * alignment_;
}

void PixelStore::bind() const
{
    if (set_current(this))
        update_parameter(ALL);
}

void PixelStore::unbind()
{
    if (current())
        default_store().bind();
}

// Before any store is bound, GL has its initial unpack values, which the default store's fields
// equal.
const PixelStore &PixelStore::effective()
{
    return current() ? *current() : default_store();
}

void PixelStore::update_parameter(unsigned mask) const
{
    if (current() != this)
        return;
    // Without 3D textures GL does not know the two image parameters, and setting them would raise
    // a GL error.
    const bool has_3d = static_cast<bool>(EXT_texture3D);
    if (mask & SIZE) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(row_length_));
        if (has_3d)
            glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(image_height_));
    }
    if (mask & SKIP) {
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(skip_pixels_));
        glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(skip_rows_));
        if (has_3d)
            glPixelStorei(GL_UNPACK_SKIP_IMAGES, static_cast<GLint>(skip_images_));
    }
    if (mask & ALIGNMENT)
        glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(alignment_));
}

} // namespace Qor::GL
