#ifndef QOR_GL_TEXTURE3D_H_
#define QOR_GL_TEXTURE3D_H_

#include "datafile/derivedobjectloader.h"
#include "gl/datatype.h"
#include "gl/pixelformat.h"
#include "gl/sizedtexture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {

// A volume of width x height x depth texels with a mipmap chain; also the base of the 2D array,
// whose depth is its layer count and is not reduced along the chain.
class Texture3D : public SizedTexture {
public:
    class Loader : public DataFile::DerivedObjectLoader<Texture3D, Texture::Loader> {
    public:
        explicit Loader(Texture3D &texture);
        Loader(Texture3D &texture, DataFile::Collection &collection);

    private:
        void init();
        void raw_data(const std::string &data);
        void storage(PixelFormat format, unsigned width, unsigned height, unsigned depth);
    };

    Texture3D();
    ~Texture3D() override;

    // levels 0 asks for the full chain. No GL call: levels get storage when first used.
    void storage(PixelFormat format, unsigned width, unsigned height, unsigned depth,
                 unsigned levels);
    void image(unsigned level, PixelFormat format, DataType type, const void *data);
    void sub_image(unsigned level, int x, int y, int z, unsigned width, unsigned height,
                   unsigned depth, PixelFormat format, DataType type, const void *data);
    // z: the slice count; -1 square slices, -2 as many slices as a slice has rows.
    void load_image(const std::string &file, int z);
    using Texture::load_image;
    // The image's rows are the slices' rows, slice 0 first.
    void image(const Graphics::Image &image, bool srgb) override;

    unsigned get_width() const { return get_extent().width; }
    unsigned get_height() const { return get_extent().height; }
    unsigned get_depth() const { return get_extent().depth; }
    // All 0 beyond the chain.
    void get_level_size(unsigned level, unsigned &width, unsigned &height, unsigned &depth) const;
    // The first slice (of an array, layer) of level 0 that no upload has filled whole; none
    // when every one has been, or without storage. Tells a volume that misses some of its data,
    // which GL would show as whatever the memory held.
    std::optional<unsigned> get_unfilled_slice() const;

    AsyncLoader *load(IO::Seekable &, const Resources *) override { return nullptr; }
    std::uint64_t get_data_size() const override;
    void unload() override {}

protected:
    // For the 2D array: no requirement of its own.
    explicit Texture3D(GLenum target);

    bool is_array() const;
    // Cuts the image into slices (0: refused) and uploads it as level 0.
    void upload_slices(const Graphics::Image &image, unsigned slices, PixelFormat storage_format,
                       unsigned levels);

private:
    // Of level 0, by slice.
    std::vector<bool> filled_;
};

} // namespace Qor::GL

#endif
