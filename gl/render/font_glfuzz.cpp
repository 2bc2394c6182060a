// Font files of any form, loaded with a collection that holds a texture, then laid out: bad
// data must come out as a data_error that wraps no fault of the code, and any glyph table,
// kerning and ligatures must lay out safely. Inline textures refuse sizes and settings out of
// range with std::invalid_argument, which the loader passes on.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/render/font.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/testing/fuzzloading.h"
#include "gl/texture2d.h"
#include "stringcodec/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Qor;
using namespace Qor::GL;

struct Files {
    DataFile::BuiltinSource source;
    DataFile::Collection collection;

    Files()
    {
        collection.add_type<Texture2D>().keyword("texture2d").suffix(".tex2d");
        source.add_object("glyphs.tex2d", "storage RGBA 1 1;");
        collection.add_source(source);
    }
};

DataFile::Collection &files()
{
    static Files files;
    return files.collection;
}

// Kerned pairs, ligatures of two and three, a code above the BMP and bytes that do not decode.
const char sample_bytes[] = "AVA ffi fl \xf0\x9f\x98\x80 \xe2\x96\x88\x80\xc0\xaf\x00z\xe2\x96";
const std::string sample(sample_bytes, sizeof sample_bytes - 1);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Font font;
    Testing::load_checked(data, size, Font::Loader(font, files()),
                          {"std::invalid_argument (Texture2D::storage)",
                           "std::invalid_argument (Texture::set_max_anisotropy)"});
    StringCodec::Utf8::Decoder decoder(StringCodec::TRANSLITERATE);
    static_cast<void>(font.get_string_width(sample, decoder));
    Mesh mesh((TEXCOORD2, VERTEX2));
    MeshBuilder builder(mesh);
    font.build_string(sample, decoder, builder);
    return 0;
}
