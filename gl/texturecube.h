#ifndef QOR_GL_TEXTURECUBE_H_
#define QOR_GL_TEXTURECUBE_H_

#include "datafile/derivedobjectloader.h"
#include "gl/datatype.h"
#include "gl/pixelformat.h"
#include "gl/sizedtexture.h"
#include "gl/texturecubeface.h"
#include "linal/vector.h"

#include <cstdint>
#include <string>

namespace Qor::GL {

// Six square faces of one size with a common mipmap chain.
class TextureCube : public SizedTexture {
public:
    class Loader : public DataFile::DerivedObjectLoader<TextureCube, Texture::Loader> {
    public:
        explicit Loader(TextureCube &texture);
        Loader(TextureCube &texture, DataFile::Collection &collection);

    private:
        void init();
        void external_image(TextureCubeFace face, const std::string &name);
        void image_data(TextureCubeFace face, const std::string &data);
        void raw_data(TextureCubeFace face, const std::string &data);
        void storage(PixelFormat format, unsigned size);
    };

    TextureCube();
    ~TextureCube() override;

    // levels 0 asks for the full chain. No GL call: levels get storage when first used.
    void storage(PixelFormat format, unsigned size, unsigned levels);
    void image(TextureCubeFace face, unsigned level, PixelFormat format, DataType type,
               const void *data);
    void sub_image(TextureCubeFace face, unsigned level, int x, int y, unsigned width,
                   unsigned height, PixelFormat format, DataType type, const void *data);
    // One face from a square image.
    void image(TextureCubeFace face, const Graphics::Image &image, bool srgb);
    // All faces from one image six faces high, POSITIVE_X at the bottom.
    void image(const Graphics::Image &image, bool srgb) override;

    unsigned get_size() const { return get_extent().width; }

    static TextureCubeFace enumerate_faces(unsigned index);
    static unsigned get_face_index(TextureCubeFace face);
    // The direction the face looks in, and those of its s and t texture axes.
    static const LinAl::Vector<float, 3> &get_face_direction(TextureCubeFace face);
    static const LinAl::Vector<float, 3> &get_s_direction(TextureCubeFace face);
    static const LinAl::Vector<float, 3> &get_t_direction(TextureCubeFace face);
    // Through the centre of texel (u, v) of the face, not normalised.
    LinAl::Vector<float, 3> get_texel_direction(TextureCubeFace face, unsigned u,
                                                unsigned v) const;

    AsyncLoader *load(IO::Seekable &, const Resources *) override { return nullptr; }
    std::uint64_t get_data_size() const override;
    void unload() override {}
};

} // namespace Qor::GL

#endif
