#ifndef QOR_GL_TEXTURE2D_H_
#define QOR_GL_TEXTURE2D_H_

#include "datafile/derivedobjectloader.h"
#include "gl/datatype.h"
#include "gl/texture.h"

#include <cstdint>
#include <string>

namespace Qor::GL {

// A GL_TEXTURE_2D: a storage of width x height texels with a mipmap chain, defined once, whose
// levels get GL storage on demand and take whole levels, rectangles or decoded images.
class Texture2D : public Texture {
public:
    // Adds "raw_data" (pixel bytes of level 0) and "storage" (format, width, height).
    class Loader : public DataFile::DerivedObjectLoader<Texture2D, Texture::Loader> {
    public:
        explicit Loader(Texture2D &texture);
        Loader(Texture2D &texture, DataFile::Collection &collection);

    private:
        void add_keywords();
        void raw_data(const std::string &bytes);
        void storage(PixelFormat format, unsigned width, unsigned height);
    };

    class AsyncLoader;

    explicit Texture2D(ResourceManager *manager = nullptr);
    ~Texture2D() override;

    // Levels 0 ask for the full chain. invalid_operation for a second definition,
    // invalid_argument for a zero size or one beyond the GL's limit.
    void storage(PixelFormat format, unsigned width, unsigned height, unsigned levels = 0);
    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }
    unsigned get_levels() const { return levels_; }
    // The levels of a full mipmap chain of the storage; 0 without storage.
    unsigned get_n_levels() const;
    void get_level_size(unsigned level, unsigned &width, unsigned &height) const;
    bool is_allocated(unsigned level) const;

    // Makes sure that the level exists in GL.
    void allocate(unsigned level);
    // Uploads a whole level; data null reads from a bound pixel unpack buffer, if any.
    void image(unsigned level, PixelFormat format, DataType type, const void *data);
    void sub_image(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height,
                   PixelFormat format, DataType type, const void *data);
    // Defines the storage from the image when there is none and uploads level 0, from the
    // bound pixel unpack buffer with from_buffer. incompatible_data for another size.
    void image(const Graphics::Image &img, bool srgb, bool from_buffer);
    void image(const Graphics::Image &img, bool srgb) override { image(img, srgb, false); }

    // Level 0 only; 0 while there is no GL texture.
    std::uint64_t get_data_size() const override;
    // Keeps the storage definition, so that a later load fills the same description.
    void unload() override;
    Resource::AsyncLoader *load(IO::Seekable &io, const Resources *resources) override;

private:
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned levels_ = 0;
    std::uint32_t allocated_ = 0;
};

} // namespace Qor::GL

#endif
