// Texture files of any form and any texture kind (the first byte picks it), loaded with a
// collection that holds a small bitmap for "external_image": bad data must come out as a
// data_error that wraps no fault of the code. The textures refuse sizes, layers and settings
// out of range with std::invalid_argument, which the loaders pass on.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/testing/fuzzloading.h"
#include "gl/testing/textureimages.h"
#include "gl/texture1d.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;
using namespace Qor::GL;

struct Files {
    DataFile::BuiltinSource source;
    DataFile::Collection collection;

    Files()
    {
        source.add_object("picture.bmp", Testing::bitmap_file, Testing::bitmap_file_size);
        collection.add_source(source);
    }
};

DataFile::Collection &files()
{
    static Files files;
    return files.collection;
}

template <typename T>
void load(const std::uint8_t *data, std::size_t size)
{
    T texture;
    Testing::load_checked(data, size, typename T::Loader(texture, files()),
                          {"std::invalid_argument (Texture1D::storage)",
                           "std::invalid_argument (Texture2D::storage)",
                           "std::invalid_argument (Texture3D::storage)",
                           "std::invalid_argument (TextureCube::storage)",
                           "std::invalid_argument (Texture3D::load_image)",
                           "std::invalid_argument (Texture2DArray::layer_image)",
                           "std::invalid_argument (Texture::set_max_anisotropy)"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 5) {
    case 0: load<Texture1D>(data + 1, size - 1); break;
    case 1: load<Texture2D>(data + 1, size - 1); break;
    case 2: load<Texture3D>(data + 1, size - 1); break;
    case 3: load<Texture2DArray>(data + 1, size - 1); break;
    default: load<TextureCube>(data + 1, size - 1); break;
    }
    return 0;
}
