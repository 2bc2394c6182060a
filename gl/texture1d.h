#ifndef QOR_GL_TEXTURE1D_H_
#define QOR_GL_TEXTURE1D_H_

#include "datafile/derivedobjectloader.h"
#include "gl/datatype.h"
#include "gl/pixelformat.h"
#include "gl/sizedtexture.h"

#include <cstdint>
#include <string>

namespace Qor::GL {

// A row of width texels with a mipmap chain.
class Texture1D : public SizedTexture {
public:
    class Loader : public DataFile::DerivedObjectLoader<Texture1D, Texture::Loader> {
    public:
        explicit Loader(Texture1D &texture);
        Loader(Texture1D &texture, DataFile::Collection &collection);

    private:
        void init();
        void raw_data(const std::string &data);
        void storage(PixelFormat format, unsigned width);
    };

    Texture1D();
    ~Texture1D() override;

    // levels 0 asks for the full chain. No GL call: levels get storage when first used.
    void storage(PixelFormat format, unsigned width, unsigned levels);
    void image(unsigned level, PixelFormat format, DataType type, const void *data);
    void sub_image(unsigned level, int x, unsigned width, PixelFormat format, DataType type,
                   const void *data);
    // From an image one row high.
    void image(const Graphics::Image &image, bool srgb) override;

    unsigned get_width() const { return get_extent().width; }

    AsyncLoader *load(IO::Seekable &, const Resources *) override { return nullptr; }
    std::uint64_t get_data_size() const override;
    void unload() override {}
};

} // namespace Qor::GL

#endif
