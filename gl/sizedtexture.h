#ifndef QOR_GL_SIZEDTEXTURE_H_
#define QOR_GL_SIZEDTEXTURE_H_

#include "gl/datatype.h"
#include "gl/pixelformat.h"
#include "gl/texture.h"

#include <GL/gl.h>

#include <cstdint>

namespace Qor::GL {

// The storage and uploads shared by the 1D, 3D, 2D-array and cube-map textures: a size declared
// once with a number of mipmap levels, levels that get GL storage when first used, and uploads
// of whole levels or boxes of them. The errors name the operations of the kind
// ("Texture1D::storage", the 2D array's those of the 3D texture).
class SizedTexture : public Texture {
public:
    unsigned get_levels() const { return levels_; }
    // Bit n: level n has GL storage.
    std::uint32_t get_allocated() const { return allocated_; }
    // The levels of a full mipmap chain of the storage; 0 without storage.
    unsigned get_n_levels() const;

    // Makes sure that the level exists in GL (for a cube map, on all six faces).
    void allocate(unsigned level);

protected:
    // Sizes along three axes; a storage has 1 along those its kind lacks (a cube face is
    // size x size x 1), and no storage 0 along all.
    struct Extent {
        unsigned width = 0;
        unsigned height = 0;
        unsigned depth = 0;
    };

    // target decides the kind: its dimensions, and whether the depth counts layers, which
    // the mipmap chain keeps.
    explicit SizedTexture(GLenum target);

    // levels 0 asks for the full chain. invalid_operation when storage exists,
    // std::invalid_argument for a size of 0 or one beyond limits.
    void define_storage(PixelFormat format, const Extent &size, const Extent &limits,
                        unsigned levels);
    bool has_storage() const { return size_.width != 0; }
    const Extent &get_extent() const { return size_; }
    // All 0 beyond the chain.
    Extent get_level_extent(unsigned level) const;

    // A whole level of one image: the texture's target, or a cube face.
    void upload_level(GLenum image, unsigned level, PixelFormat format, DataType type,
                      const void *data);
    // A box of a level at offsets x, y and z (0 for a cube face, whose layer the face gives).
    void upload_box(GLenum image, unsigned level, int x, int y, int z, const Extent &size,
                    PixelFormat format, DataType type, const void *data);

private:
    struct Operations;

    const Operations &operations() const;
    unsigned get_dimensions() const;
    bool is_layered() const;
    bool is_cube_map() const;
    void store_levels() const;
    void define_level(GLenum image, unsigned level, const Extent &size, PixelFormat format,
                      DataType type, const void *data) const;
    void replace_box(GLenum image, unsigned level, int x, int y, int z, const Extent &size,
                     PixelFormat format, DataType type, const void *data) const;

    Extent size_;
    std::uint32_t levels_ = 0;
    std::uint32_t allocated_ = 0;
};

} // namespace Qor::GL

#endif
