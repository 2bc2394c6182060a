#ifndef QOR_GL_TEXTURE2DARRAY_H_
#define QOR_GL_TEXTURE2DARRAY_H_

#include "gl/texture3d.h"

namespace Qor::GL {

// A stack of equally sized 2D layers; the depth of the volume is the layer count.
class Texture2DArray : public Texture3D {
public:
    class Loader : public DataFile::DerivedObjectLoader<Texture2DArray, Texture3D::Loader> {
    public:
        explicit Loader(Texture2DArray &texture);
        Loader(Texture2DArray &texture, DataFile::Collection &collection);

    private:
        void init();
        void external_image(unsigned layer, const std::string &name);
    };

    Texture2DArray();
    ~Texture2DArray() override;

    // std::invalid_argument for a layer beyond the array, or a level beyond the chain.
    void layer_image(unsigned level, unsigned layer, PixelFormat format, DataType type,
                     const void *data);
    // The image must have the size of level 0, whatever the level.
    void layer_image(unsigned level, unsigned layer, const Graphics::Image &image);
};

} // namespace Qor::GL

#endif
