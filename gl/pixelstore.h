#ifndef QOR_GL_PIXELSTORE_H_
#define QOR_GL_PIXELSTORE_H_

#include "gl/bindable.h"

#include <cstdint>

namespace Qor::Graphics {
class Image;
}

namespace Qor::GL {

// The client-side unpack state that uploads read their source pixels with. GL's unpack state
// always equals the current PixelStore's values; nothing else may change it.
class PixelStore : public Bindable<PixelStore> {
public:
    PixelStore() = default;
    PixelStore(const PixelStore &other) = default;
    PixelStore &operator=(const PixelStore &other);
    // Binds the default store when this one is current.
    ~PixelStore();

    // The unpack state of an image's rows; invalid_argument for a stride that GL cannot express
    // (zero, shorter than a row, or not reached by padding whole pixels to an alignment).
    static PixelStore from_image(const Graphics::Image &image);

    // Row length 0 means the upload's width, image height 0 its height.
    void set_source_size(unsigned row_length, unsigned image_height);
    void set_skip(unsigned pixels, unsigned rows, unsigned images);
    void set_alignment(unsigned alignment);

    unsigned get_row_length() const { return row_length_; }
    unsigned get_image_height() const { return image_height_; }
    unsigned get_skip_pixels() const { return skip_pixels_; }
    unsigned get_skip_rows() const { return skip_rows_; }
    unsigned get_skip_images() const { return skip_images_; }
    unsigned get_alignment() const { return alignment_; }

    // Bytes from one source row to the next for rows of the given bytes, under these values.
    std::uint64_t get_row_stride(unsigned width, unsigned pixel_size) const;

    void bind() const;
    // Binds the default store unless none is current.
    static void unbind();
    // The store whose values GL holds: the current one, or the default one.
    static const PixelStore &effective();

private:
    enum ParameterMask : unsigned {
        SIZE = 1,
        SKIP = 2,
        ALIGNMENT = 4,
        ALL = SIZE | SKIP | ALIGNMENT,
    };

    static const PixelStore &default_store();
    void update_parameter(unsigned mask) const;

    std::uint32_t row_length_ = 0;
    std::uint32_t image_height_ = 0;
    std::uint32_t skip_pixels_ = 0;
    std::uint32_t skip_rows_ = 0;
    std::uint32_t skip_images_ = 0;
    std::uint32_t alignment_ = 4;
};

} // namespace Qor::GL

#endif
