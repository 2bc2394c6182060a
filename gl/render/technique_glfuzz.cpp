// Technique files of any form, with their pass blocks, loaded with a collection that holds a
// program, a material, textures and techniques to inherit (one of them inheriting itself).
// Bad data must come out as a data_error that wraps no fault of the code; besides the refusals of
// the loaders of textures and uniform values, only units beyond those GL has are refused. The
// uniform values of every pass are then uploaded to its program and its texture units bound.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/material.h"
#include "gl/render/technique.h"
#include "gl/render/texturing.h"
#include "gl/testing/fuzzloading.h"
#include "gl/testing/testshaders.h"
#include "gl/texture2d.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;
using namespace Qor::GL;

const char base[] = "pass \"\" {\n"
                    "  shader \"prog\";\n"
                    "  uniforms { uniform \"gain\" 1.0; };\n"
                    "  uniform_slot \"gain\";\n"
                    "  uniform_slot \"bias\";\n"
                    "  material \"mat\";\n"
                    "  material_slot \"surface\";\n"
                    "  texunit 0 \"diffuse_map\" { texture \"tex\"; };\n"
                    "};\n"
                    "pass \"shadow\" { uniform_slot \"gain\"; material { diffuse 1 0 0 1; }; };\n";

struct Items {
    DataFile::BuiltinSource source;
    DataFile::Collection collection;

    Items()
    {
        collection.add_type<Technique>().keyword("technique").suffix(".tech");
        collection.add_source(source);
        source.add_object("base.tech", base);
        source.add_object("loop.tech", "inherit \"loop.tech\";");
        collection.add("prog",
                       new Program(Testing::vertex_source(
                                       "ATTRIBUTE vec4 vertex;\n"
                                       "uniform float gain, bias;\n"
                                       "void main() { gl_Position = vertex * gain + bias; }\n"),
                                   Testing::constant_fragment()));
        collection.add("mat", new Material);
        collection.add<Texture>("tex", new Texture2D);
    }
};

DataFile::Collection &items()
{
    // Never destroyed: at exit, GL's texture unit table may be gone before the textures.
    static Items *items = new Items;
    return items->collection;
}

void use(const Technique &technique)
{
    for (const auto &[tag, pass] : technique.get_passes()) {
        if (const Program *program = pass.get_shader_program()) {
            program->bind();
            if (const ProgramData *data = pass.get_shader_data())
                data->apply();
        }
        if (const Texturing *texturing = pass.get_texturing())
            texturing->bind();
    }
    Texturing::unbind();
    Program::unbind();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Technique technique;
    Testing::load_checked(data, size, Technique::Loader(technique, items()),
                          {"std::out_of_range (Texturing::set_attachment)",
                           "std::invalid_argument (Material::Loader::shininess)",
                           "std::invalid_argument (Texture2D::storage)",
                           "std::invalid_argument (get_sized_pixelformat)",
                           "std::invalid_argument (Texture::set_max_anisotropy)",
                           "std::invalid_argument (ProgramData::uniform)",
                           "std::logic_error (heterogeneous array contents)",
                           "std::logic_error (empty uniform array)"});
    // Inheriting copies: the copies must stand on their own.
    const Technique copy(technique);
    technique = Technique();
    use(copy);
    return 0;
}
