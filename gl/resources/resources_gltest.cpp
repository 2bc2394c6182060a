/*
 * Makes textures, programs and meshes through a GL resource collection and checks what arrives in
 * GL, so the tests need a current context. The fixture puts file texts into a built-in source; a
 * typed get then finds the stored item or makes it from that source, and the tests look at the
 * settings taken, at what remains after a failure and at loading put off to a resource manager.
 * The second half loads one set of files from a directory and from a pack. It turns each item into
 * text with the describe overloads and compares the texts, with references written as item names
 * because addresses differ between collections.
 */
#include "gl/resources/resources.h"

#include "core/key_error.h"
#include "datafile/builtinsource.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "datafile/testpack.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/compile_error.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/light.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/object.h"
#include "gl/render/technique.h"
#include "gl/render/texturing.h"
#include "gl/resourcemanager.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/testshaders.h"
#include "gl/testing/textureimages.h"
#include "gl/texture2d.h"
#include "gl/texturecube.h"
#include "graphics/testimages.h"
#include "io/testdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Graphics::TestImages::png_file;

// A 2 x 2 RGBA picture, top row first; distinct bytes everywhere.
const std::string picture_rows =
    std::string("\x10\x20\x30\xff\x40\x50\x60\xff") + "\x70\x80\x90\x80\xa0\xb0\xc0\x40";

// Encodes picture_rows as a PNG file with an alpha channel.
std::string picture_png()
{
    Graphics::TestImages::PngSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.color_type = PNG_COLOR_TYPE_RGBA;
    // 16 bytes: 2 rows of 2 pixels with 4 channels each. None of them is zero, so building the
    // string from literals loses nothing.
    spec.rows = picture_rows;
    return png_file(spec);
}

// A flat grey JPEG without alpha: 12 bytes are 2 x 2 pixels of 3 components. JPEG is lossy, so the
// tests look at its size and format and do not compare it with these bytes.
std::string picture_jpeg()
{
    return Graphics::TestImages::jpeg_file(2, 2, 3, std::string(12, '\x80'));
}

// The texts of data files as a source behind the built-in modules.
class ResourcesGL : public testing::Test {
protected:
    // The collection refers to the source, so objects added later by a test are found too.
    ResourcesGL() { res.add_source(files); }

    // Serves the content under the name from now on. Adding a name again makes the source serve
    // the new content, which the tests use to mend a broken file. The length is passed along
    // because image files hold zero bytes.
    void add(const std::string &name, const std::string &content)
    {
        contents.push_back(content);
        files.add_object(name, contents.back().data(), static_cast<unsigned>(content.size()));
    }

    // Tells whether the collection already holds the item. Unlike get, get_var does not make the
    // item from a source, so asking has no effect on the answer to the next question.
    bool is_stored(const std::string &name)
    {
        try {
            res.get_var(name, nullptr);
            return true;
        } catch (const key_error &) {
            // Only a missing name counts as not stored; any other exception leaves the function
            // and fails the test.
            return false;
        }
    }

    // A list, because its elements stay where they are when more are added; the source is given
    // pointers into them. The order of the three members matters as well: they are destroyed from
    // the last to the first, so the collection goes before its source and the source before the
    // texts.
    std::list<std::string> contents;
    DataFile::BuiltinSource files;
    Resources res;
};

// The filter decides about mipmaps, the sRGB setting about the format, and the two are crossed
// over both image types.
TEST_F(ResourcesGL, TexturesFromImagesTakeTheDefaultSettings)
{
    // Without mipmap generation in GL the default falls back to a filter that needs one level
    // only.
    EXPECT_EQ(res.get_default_texture_filter(),
              Texture::can_generate_mipmap() ? LINEAR_MIPMAP_LINEAR : LINEAR);
    add("picture.png", picture_png());
    add("photo.jpg", picture_jpeg());
    // The magnification filter is NEAREST only for a plain NEAREST; NEAREST_MIPMAP_NEAREST still
    // magnifies with LINEAR. The sRGB setting turns RGBA into SRGB_ALPHA and RGB into SRGB.
    const struct {
        std::string name;
        TextureFilter filter;
        bool srgb;
        bool mipmaps;
        TextureFilter mag_filter;
        PixelFormat format;
    } cases[] = {
        {"picture.png", LINEAR_MIPMAP_LINEAR, false, true, LINEAR, RGBA},
        {"picture.png", LINEAR, true, false, LINEAR, SRGB_ALPHA},
        {"photo.jpg", NEAREST, false, false, NEAREST, RGB},
        {"photo.jpg", NEAREST_MIPMAP_NEAREST, true, true, LINEAR, SRGB},
    };
    for (const auto &c : cases) {
        // These rows cannot hold where GL is unable to generate mipmaps.
        if (c.mipmaps && !Texture::can_generate_mipmap())
            continue;
        // The file names repeat in the table, and a stored texture keeps the settings it was made
        // with. One collection for all rows would hand the first texture back for the second row.
        Resources fresh;
        fresh.add_source(files);
        fresh.set_default_texture_filter(c.filter);
        fresh.set_srgb_conversion(c.srgb);
        Texture2D &texture = fresh.get<Texture2D>(c.name);
        EXPECT_EQ(texture.get_min_filter(), c.filter) << c.name;
        EXPECT_EQ(texture.get_mag_filter(), c.mag_filter) << c.name;
        EXPECT_EQ(texture.get_generate_mipmap() != Texture::NO_AUTO_MIPMAP, c.mipmaps) << c.name;
        EXPECT_EQ(get_unsized_pixelformat(texture.get_format()), c.format) << c.name;
        // A 2 x 2 picture has the levels 2 x 2 and 1 x 1, so two with mipmaps.
        EXPECT_EQ(texture.get_levels(), c.mipmaps ? 2u : 1u) << c.name;
        EXPECT_EQ(texture.get_max_anisotropy(), 1.0f);
    }

    // The image arrives whole, its bottom row first.
    res.set_default_texture_filter(LINEAR);
    // The rows above used collections of their own, so this is the first texture made in the
    // fixture's collection, with its sRGB setting still off.
    const std::vector<std::uint8_t> texels =
        Testing::read_texture(res.get<Texture2D>("picture.png"), GL_TEXTURE_2D, 0);
    // A row is 8 bytes, 2 pixels of 4 channels: the bytes from 8 on are the bottom row, the first
    // 8 the top row.
    EXPECT_EQ(std::string(texels.begin(), texels.end()),
              picture_rows.substr(8) + picture_rows.substr(0, 8));
}

// A texture can fail on its image or on a setting. In both cases its name must stay free, so that
// a later get starts again.
TEST_F(ResourcesGL, FailedTexturesAreNotStoredAndCanBeMadeLater)
{
    // The PNG signature is intact, so the content is recognised as PNG and the failure comes from
    // reading the rest.
    add("broken.png", "\x89PNG\r\n\x1a\nthe rest is missing");
    EXPECT_THROW(res.get<Texture2D>("broken.png"), std::runtime_error);
    EXPECT_FALSE(is_stored("broken.png"));
    // Works because nothing was stored: get goes to the source again and finds the new content.
    add("broken.png", picture_png());
    EXPECT_EQ(res.get<Texture2D>("broken.png").get_width(), 2u);

    add("picture.png", picture_png());
    // The setter accepts the value; it is refused when a texture is made with it, as anisotropy
    // starts at 1.
    res.set_default_texture_anisotropy(0.5f);
    EXPECT_THROW(res.get<Texture2D>("picture.png"), std::invalid_argument);
    EXPECT_FALSE(is_stored("picture.png"));

    res.set_default_texture_anisotropy(8.0f);
    // Without the extension 8 cannot be applied, and the rest of the test has nothing to check.
    // The default of 1 needs no extension.
    if (!EXT_texture_filter_anisotropic) {
        EXPECT_THROW(res.get<Texture2D>("picture.png"), unsupported_extension);
        EXPECT_FALSE(is_stored("picture.png"));
        return;
    }
    const Texture2D &texture = res.get<Texture2D>("picture.png");
    EXPECT_EQ(texture.get_max_anisotropy(), 8.0f);
    // Later settings are for later textures.
    res.set_default_texture_anisotropy(2.0f);
    EXPECT_EQ(texture.get_max_anisotropy(), 8.0f);
    add("again.png", picture_png());
    EXPECT_EQ(res.get<Texture2D>("again.png").get_max_anisotropy(), 2.0f);
}

// A request for a definite class ignores the suffix, while one for the common base class has to
// choose a type by it.
TEST_F(ResourcesGL, TextureDataFilesAndOtherSuffixesGoToTheSources)
{
    add("picture.png", picture_png());
    add("photo.jpeg", picture_jpeg());
    // A texture file that takes its image from the picture, with a filter of its own.
    add("cells.tex2d", "filter NEAREST; external_image \"picture.png\";");
    // A cube map with storage of size 1 and no images.
    add("sky.texcb", "storage RGBA 1;");

    const Texture2D &cells = res.get<Texture2D>("cells.tex2d");
    EXPECT_EQ(cells.get_min_filter(), NEAREST);
    EXPECT_EQ(cells.get_width(), 2u);
    // The texture file took the image straight from the source; no texture item was made for the
    // picture on the way.
    EXPECT_FALSE(is_stored("picture.png"));

    // Asked for as a plain texture, only the suffixes of the texture types count: ".jpeg" has
    // none and falls to the array type, whose files are data files.
    EXPECT_THROW(res.get<Texture>("photo.jpeg"), DataFile::data_error);
    EXPECT_FALSE(is_stored("photo.jpeg"));
    // The class is given, so the unregistered suffix does no harm, and the content tells that it
    // is a JPEG.
    Texture2D &photo = res.get<Texture2D>("photo.jpeg");
    EXPECT_EQ(photo.get_width(), 2u);
    // The same request that failed above now succeeds: the item is stored, and a stored item is
    // found by name without choosing a type.
    EXPECT_EQ(&res.get<Texture>("photo.jpeg"), &photo);

    // The base reference alone would not show which class the suffix chose.
    EXPECT_NE(dynamic_cast<TextureCube *>(&res.get<Texture>("sky.texcb")), nullptr);
    EXPECT_EQ(&res.get<Texture>("picture.png"), &res.get<Texture2D>("picture.png"));
    EXPECT_THROW(res.get<Texture2D>("missing.png"), key_error);
}

// A data file's text for a string statement.
std::string quoted(const std::string &text)
{
    // Newlines become \n, and quotes and backslashes get a backslash in front; without that a
    // quote in a shader text would end the string early. Other characters, tabs among them, pass
    // unchanged. Example: the three characters a, newline and quote come out as seven, counting
    // the enclosing quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// The uniform takes part in the output colour, so the GLSL compiler cannot drop it and its
// location can be asked for after linking.
const char tint_module[] = "import postprocess;\n"
                           "\n"
                           "uniform float strength;\n"
                           "\n"
                           "#pragma QOR stage(fragment)\n"
                           "void main()\n"
                           "{\n"
                           "\tfrag_color = texture(source, texcoord)*strength;\n"
                           "}\n";

// A program as data statements: two quoted GLSL texts, and attribute location 0 bound to the input
// named "vertex".
std::string program_file()
{
    return "vertex_shader " + quoted(Testing::passthrough_vertex()) + ";\nfragment_shader " +
           quoted(Testing::constant_fragment()) + ";\nattribute 0 \"vertex\";\n";
}

// One item type serves two suffixes: a ".glsl" file is a shader module, a ".shader" file holds
// statements with the stage texts.
TEST_F(ResourcesGL, ProgramsFromModulesAndFromProgramFiles)
{
    add("tint.glsl", tint_module);
    add("plain.shader", program_file());
    add("broken.glsl", "import postprocess;\n#pragma QOR stage(fragment)\n"
                       "void main() { frag_color = vec4(undeclared); }\n");

    // Imports come through the collection, from the built-in modules.
    const Program &tint = res.get<Program>("tint.glsl");
    EXPECT_TRUE(tint.is_linked());
    // A uniform that is not active has the location -1.
    EXPECT_GE(tint.get_uniform_location("strength"), 0);
    // This name was never added by the test; the module itself is a built-in one.
    EXPECT_TRUE(res.get<Program>("unlit.glsl").is_linked());
    EXPECT_TRUE(res.get<Program>("plain.shader").is_linked());

    // The module is well formed, and the undeclared name is found by the GLSL compiler. A program
    // that fails there must not be stored, or the mended text below would never be read.
    EXPECT_THROW(res.get<Program>("broken.glsl"), compile_error);
    EXPECT_FALSE(is_stored("broken.glsl"));
    add("broken.glsl", tint_module);
    EXPECT_TRUE(res.get<Program>("broken.glsl").is_linked());
    EXPECT_THROW(res.get<Program>("missing.glsl"), key_error);
}

// Four vertices and two triangles, 0 1 2 and 2 1 3, which share the edge between 1 and 2 and both
// run counterclockwise.
const char quad_mesh[] = "vertices VERTEX3 { vertex 0 0 0; vertex 1 0 0; vertex 0 1 0; "
                         "vertex 1 1 0; };\n"
                         "batch TRIANGLES { indices 0 1 2 2 1 3; };";

// With a resource manager, get returns an item that is still empty, and its data comes when the
// manager loads it.
TEST_F(ResourcesGL, MeshesAndImagesWaitForTheResourceManager)
{
    add("quad.mesh", quad_mesh);
    add("picture.png", picture_png());
    EXPECT_EQ(res.get<Mesh>("quad.mesh").get_n_vertices(), 4u) << "loaded at once";

    // Declared before the collection and so destroyed after it; the items of the collection hold a
    // pointer to it.
    ResourceManager manager;
    // Makes load_resource finish the loading before it returns, so the results can be checked
    // right after the call.
    manager.set_async_loads(false);
    // Nothing is loaded until the test says so, which leaves time to see the empty items.
    manager.set_loading_policy(ResourceManager::LOAD_MANUALLY);
    Resources managed;
    managed.add_source(files);
    managed.set_resource_manager(&manager);

    Mesh &mesh = managed.get<Mesh>("quad.mesh");
    Texture2D &texture = managed.get<Texture2D>("picture.png");
    EXPECT_EQ(mesh.get_manager(), &manager);
    // Zero vertices, and below a width of zero, show that the objects exist without their data.
    EXPECT_EQ(mesh.get_n_vertices(), 0u);
    EXPECT_EQ(texture.get_width(), 0u);
    // The manager keeps the name and the collection, which is what it needs to open the data
    // later.
    EXPECT_EQ(manager.get_resource_location(texture)->name, "picture.png");
    EXPECT_EQ(manager.get_resource_location(texture)->collection, &managed);
    manager.load_resource(mesh);
    manager.load_resource(texture);
    EXPECT_EQ(mesh.get_n_vertices(), 4u);
    EXPECT_EQ(texture.get_width(), 2u);
    // A missing name is reported by get itself and not put off until the load.
    EXPECT_THROW(managed.get<Mesh>("missing.mesh"), key_error);
}

// ---- the same data from a directory and from a pack ----

std::ostream &operator<<(std::ostream &out, const Color &c)
{
    return out << '(' << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a << ')';
}

template <unsigned N>
std::ostream &operator<<(std::ostream &out, const LinAl::Vector<float, N> &v)
{
    // Written as "(1 2 3)", with a space before each component but the first.
    out << '(';
    for (unsigned i = 0; i < N; ++i)
        out << (i ? " " : "") << v[i];
    return out << ')';
}

// Which of the named items of the collection the pointer refers to.
template <typename T>
std::string name_of(Resources &res, const T *item, std::initializer_list<const char *> names)
{
    // Compares addresses, so an equal copy does not count as the named item. Each candidate is
    // fetched with get and is therefore loaded if it was not yet stored.
    for (const char *name : names)
        if (&res.get<T>(name) == item)
            return name;
    // A null pointer gives "none". An item missing from the candidates gives "unnamed", which
    // would look the same in both collections, so the lists must name what the data files refer
    // to.
    return item ? "unnamed" : "none";
}

// What an item holds, as text to compare between collections. Items it refers to are given by
// their names in the collection.
std::string describe(Resources &, Texture2D &texture)
{
    std::ostringstream out;
    out << texture.get_format() << ' ' << texture.get_min_filter() << ' '
        << texture.get_mag_filter() << ' ' << texture.get_max_anisotropy() << ':';
    // Without the conversion to int a texel would be printed as a character.
    for (std::uint8_t texel : Testing::read_texture(texture, GL_TEXTURE_2D, 0))
        out << ' ' << int(texel);
    return out.str();
}

std::string describe(Resources &, Material &material)
{
    std::ostringstream out;
    out << material.get_ambient() << material.get_diffuse() << material.get_specular()
        << material.get_emission() << material.get_shininess() << ' '
        << material.get_reflectivity();
    return out.str();
}

// Empty light slots are skipped, and the slot number is written with each light, so a light in
// another slot changes the text.
std::string describe(Resources &, Lighting &lighting)
{
    std::ostringstream out;
    out << lighting.get_ambient() << lighting.get_sky_color() << lighting.get_fog_density();
    for (unsigned i = 0; i < lighting.get_n_lights(); ++i)
        if (const Light *light = lighting.get_attached_light(i))
            out << " light " << i << light->get_diffuse() << light->get_position();
    return out.str();
}

// The vertex data is written as a flat run of floats, then each batch with its primitive type and
// its indices in order.
std::string describe(Resources &, Mesh &mesh)
{
    std::ostringstream out;
    for (float value : mesh.get_vertices().get_data())
        out << value << ' ';
    for (unsigned i = 0; i < mesh.get_n_batches(); ++i) {
        const Batch &batch = mesh.get_batch(i);
        out << "batch " << batch.get_type() << ':';
        for (unsigned j = 0; j < batch.size(); ++j)
            out << ' ' << batch.get_index(j);
    }
    return out.str();
}

// Uniforms and attributes are given by name only; their locations and types are not part of the
// text.
std::string describe(Resources &, Program &program)
{
    std::ostringstream out;
    out << program.is_linked() << " uniforms";
    for (const auto &uniform : program.get_uniforms())
        out << ' ' << uniform.first;
    out << " attributes";
    for (const auto &attribute : program.get_attributes())
        out << ' ' << attribute.first;
    return out.str();
}

std::string describe(Resources &res, Technique &technique)
{
    std::ostringstream out;
    for (const auto &[tag, pass] : technique.get_passes()) {
        out << "pass " << tag.id << ' '
            << name_of(res, pass.get_shader_program(), {"tint.glsl", "plain.shader"}) << ' '
            << name_of(res, pass.get_material(), {"red.mat"}) << ' ';
        // A pass without textures leaves this part empty. The lookup is for the base class, so the
        // suffix ".png" leads it to the 2D texture type.
        if (const Texturing *texturing = pass.get_texturing())
            out << name_of<Texture>(res, texturing->get_attached_texture(0), {"wood.png"});
        out << ' ' << pass.get_texture_index("diffuse_map") << ';';
    }
    return out.str();
}

// Describes the mesh and technique of level 0, whatever the number of levels. The object must have
// a bounding sphere.
std::string describe(Resources &res, Object &object)
{
    std::ostringstream out;
    out << object.get_n_levels() << ' ' << name_of(res, object.get_mesh(0), {"quad.mesh"}) << ' '
        << name_of(res, object.get_technique(0), {"lit.tech"}) << ' '
        << object.get_bounding_sphere()->center << object.get_bounding_sphere()->radius;
    return out.str();
}

std::string describe(Resources &, Camera &camera)
{
    std::ostringstream out;
    out << camera.get_field_of_view() << ' ' << camera.get_aspect_ratio() << ' '
        << camera.get_near_clip() << ' ' << camera.get_far_clip() << camera.get_position()
        << camera.get_look_direction();
    return out.str();
}

std::string describe(Resources &res, Font &font)
{
    std::ostringstream out;
    out << name_of(res, &font.get_texture(), {"wood.png"}) << ' ' << font.get_native_size() << ' '
        << font.get_ascent();
    // Each advance is asked for with 'V', code 86, as the following character, so that the kerning
    // of the pair 65 86 in "small.font" shows in the text.
    for (const auto &glyph : font.get_glyphs())
        out << ' ' << glyph.first << ':' << font.get_glyph_advance(glyph.first, 'V');
    return out.str();
}

std::string describe(Resources &, Armature &armature)
{
    std::ostringstream out;
    // The highest index is itself a link, hence the "<=".
    for (unsigned i = 0; i <= armature.get_max_link_index(); ++i) {
        const Armature::Link &link = armature.get_link(i);
        out << link.get_name() << ' ' << (link.get_parent() ? link.get_parent()->get_name() : "-")
            << link.get_base() << ';';
    }
    return out.str();
}

// Writes the 16 matrix elements of every link of the armature, so the pose must have one.
std::string describe(Resources &res, Pose &pose)
{
    std::ostringstream out;
    out << name_of(res, pose.get_armature(), {"body.arma"});
    for (unsigned i = 0; i <= pose.get_armature()->get_max_link_index(); ++i)
        for (unsigned j = 0; j < 16; ++j)
            out << ' ' << pose.get_link_matrix(i)[j];
    return out.str();
}

std::string describe(Resources &res, KeyFrame &keyframe)
{
    std::ostringstream out;
    const Transform &transform = keyframe.get_transform();
    out << transform.get_position() << transform.get_euler() << transform.get_scale()
        << transform.get_mask() << ' ' << name_of(res, keyframe.get_pose(), {"bent.pose"});
    // Only the first value of a uniform is written, beside its size; the keyframe files here give
    // their uniform a single number.
    for (const auto &[name, value] : keyframe.get_uniforms())
        out << ' ' << name << value.size << ' ' << value.values[0];
    return out.str();
}

std::string describe(Resources &res, Animation &animation)
{
    std::ostringstream out;
    out << name_of(res, animation.get_armature(), {"body.arma"}) << ' ' << animation.is_looping();
    // The raw time is an integer, so it is compared exactly and not as rounded text.
    for (const Animation::TimedKeyFrame &k : animation.get_keyframes())
        out << ' ' << k.time.raw() << ' ' << k.control << ' '
            << name_of(res, k.keyframe.get(), {"start.kframe", "end.kframe"});
    return out.str();
}

std::string describe(Resources &res, PipelineTemplate &tmpl)
{
    std::ostringstream out;
    out << tmpl.hdr << tmpl.alpha << ' ' << tmpl.min_samples << ' ' << tmpl.max_samples;
    for (const PipelineTemplate::Pass &pass : tmpl.passes) {
        out << " pass " << pass.tag << ' ' << pass.renderable_name << ' '
            << name_of(res, pass.lighting.get(), {"sun.lightn"});
        // Blend and depth test are optional, and a pass without them adds nothing. Factors and
        // comparisons appear as the numbers of their GL constants.
        if (pass.blend)
            out << ' ' << pass.blend->get_src_factor() << ' ' << pass.blend->get_dst_factor();
        if (pass.depth_test)
            out << ' ' << pass.depth_test->get_compare();
    }
    for (const PipelineTemplate::PostProcessorSlot &slot : tmpl.postprocessors) {
        out << " slot " << slot.slot_name;
        // A postprocessor of another kind is described by its slot name alone.
        if (auto *bloom = dynamic_cast<const Bloom::Template *>(slot.postprocessor.get()))
            out << " bloom " << bloom->radius << ' ' << bloom->size_divisor;
    }
    return out.str();
}

// Joins the typed get with the describe overload for that type. Its instances share one signature,
// so a table can hold them side by side.
template <typename T>
std::string describe_item(Resources &res, const std::string &name)
{
    return describe(res, res.get<T>(name));
}

// The technique and the object stand before the items they refer to, so making them has to bring
// in their shader, material, texture and mesh on demand.
const struct {
    std::string name;
    std::string (*describe)(Resources &, const std::string &);
} data_items[] = {
    {"lit.tech", &describe_item<Technique>},
    {"box.object", &describe_item<Object>},
    {"wood.png", &describe_item<Texture2D>},
    {"grain.jpg", &describe_item<Texture2D>},
    {"cells.tex2d", &describe_item<Texture2D>},
    {"red.mat", &describe_item<Material>},
    // Asked for by name, a file need not carry its type's suffix.
    {"warm.colors", &describe_item<Material>},
    {"sun.lightn", &describe_item<Lighting>},
    {"quad.mesh", &describe_item<Mesh>},
    {"tint.glsl", &describe_item<Program>},
    {"plain.shader", &describe_item<Program>},
    {"unlit.glsl", &describe_item<Program>},
    {"eye.camera", &describe_item<Camera>},
    {"small.font", &describe_item<Font>},
    {"wave.anim", &describe_item<Animation>},
    {"start.kframe", &describe_item<KeyFrame>},
    {"bent.pose", &describe_item<Pose>},
    {"body.arma", &describe_item<Armature>},
    // Not the type's ".pipe": named as the show names its pipeline.
    {"code.pip", &describe_item<PipelineTemplate>},
    // The items of the collection file.
    {"blue", &describe_item<Material>},
    {"dusk", &describe_item<Lighting>},
    {"speck", &describe_item<Texture2D>},
    {"tri", &describe_item<Mesh>},
    {"glow", &describe_item<PipelineTemplate>},
};

// Five items in one file. Their names have no suffix, so only the keyword tells the type; "speck"
// takes its image from a separate file.
const char collection_file[] = "material \"blue\" { diffuse 0 0 1 1; };\n"
                               "lighting \"dusk\" { ambient 0.3 0.2 0.1; };\n"
                               "texture2d \"speck\" { external_image \"grain.jpg\"; };\n"
                               "mesh \"tri\" { vertices VERTEX2 { vertex 0 0; vertex 1 0; "
                               "vertex 0 1; }; batch TRIANGLES { indices 0 1 2; }; };\n"
                               "pipeline \"glow\" { hdr true; pass \"\" \"scene\" { blend "
                               "\"additive\"; }; bloom; };\n";

// A name and a content for each file. The collection file has a third text, which tells the pack
// the names and keywords of the items inside; it must agree with collection_file, or the pack
// could not find them by name.
std::vector<DataFile::Test::PackedFile> data_files()
{
    return {
        {"wood.png", picture_png()},
        {"grain.jpg", picture_jpeg()},
        {"cells.tex2d", "filter NEAREST; external_image \"wood.png\";"},
        {"red.mat", "diffuse 1 0 0 1; shininess 8;"},
        {"warm.colors", "diffuse 1 0.5 0 1;"},
        {"sun.lightn", "ambient 0.1 0.1 0.1; light 0 { diffuse 1 1 0.5; position 0 0 1 0; };"},
        {"quad.mesh", quad_mesh},
        {"tint.glsl", tint_module},
        {"plain.shader", program_file()},
        {"lit.tech", "pass \"\" { shader \"tint.glsl\"; material \"red.mat\";\n"
                     "  texunit 0 \"diffuse_map\" { texture \"wood.png\"; }; };\n"
                     "pass \"outline\" { shader \"plain.shader\"; };"},
        {"box.object", "mesh \"quad.mesh\"; technique \"lit.tech\";"},
        {"eye.camera", "field_of_view 60; position 0 1 5; look_at 0 0 0;"},
        {"small.font", "native_size 8; ascent 7; texture \"wood.png\";\n"
                       "glyph 65 { advance 8; size 6 10; }; glyph 86 { advance 7; };\n"
                       "kerning 65 86 -1;"},
        {"body.arma", "link \"root\" {}; link \"arm\" { parent \"root\"; base 1 0 0; };"},
        {"bent.pose", "armature \"body.arma\"; link \"arm\" { rotation 0.5 0 0 1; };"},
        {"start.kframe", "position 1 2 3; pose \"bent.pose\"; uniforms { uniform \"glow\" 0.5; };"},
        {"end.kframe", "position 4 5 6; pose \"bent.pose\"; uniforms { uniform \"glow\" 1.0; };"},
        {"wave.anim", "armature \"body.arma\"; keyframe \"start.kframe\"; interval 2; "
                      "keyframe \"end.kframe\";"},
        {"code.pip", "multisample 0 4;\n"
                     "pass \"\" \"scene\" { depth_test \"lequal\"; lighting \"sun.lightn\"; };\n"
                     "pass \"glow\" \"scene\" { blend SRC_ALPHA ONE; depth_test LESS; };\n"
                     "bloom { radius 3; size_divisor 2; };\npostprocessor \"fade\" { };"},
        {"set.qdc", collection_file,
         "object \"blue\" \"material\"; object \"dusk\" \"lighting\"; "
         "object \"speck\" \"texture2d\"; object \"tri\" \"mesh\"; object \"glow\" \"pipeline\";"},
    };
}

TEST(ResourcesData, DirectoryAndPackGiveTheSameItems)
{
    IO::TestDir dir;
    // The files get a directory of their own, so that the pack, written beside it, is not among
    // the files the directory source serves.
    std::filesystem::create_directory(dir.path("data"));
    for (const auto &file : data_files())
        dir.create("data/" + file.name, file.content);
    dir.create("show.pack", DataFile::Test::make_pack(data_files()));

    Resources from_dir, from_pack;
    for (Resources *res : {&from_dir, &from_pack}) {
        // Set before any item is made, since textures take both settings, and materials the sRGB
        // one, at loading. A difference here would show up as a difference in the data.
        res->set_srgb_conversion(true);
        res->set_default_texture_filter(LINEAR);
    }
    DataFile::DirectorySource dir_source;
    dir_source.add_directory(dir.path("data"), true);
    from_dir.add_source(dir_source);
    // A directory's collection files are read at once; a pack's when one of their items is.
    Testing::load_text(DataFile::Collection::Loader(from_dir), collection_file, "set.qdc");
    DataFile::PackSource pack_source;
    pack_source.add_pack_file(dir.path("show.pack"));
    from_pack.add_source(pack_source);

    // Equal texts prove only that both sources agree. The fixed values further down show that the
    // texts are also right.
    for (const auto &item : data_items)
        EXPECT_EQ(item.describe(from_dir, item.name), item.describe(from_pack, item.name))
            << item.name;

    // The descriptions hold the data, references by name.
    EXPECT_NE(describe_item<Technique>(from_pack, "lit.tech").find("tint.glsl red.mat wood.png 0;"),
              std::string::npos);
    // rfind from position 0 gives 0 only if the text starts so: one level, then its mesh and its
    // technique.
    EXPECT_EQ(describe_item<Object>(from_pack, "box.object").rfind("1 quad.mesh lit.tech", 0), 0u);
    // The sRGB setting is on, but 0 and 1 decode to themselves, so the colour is the written one.
    EXPECT_EQ(from_pack.get<Material>("blue").get_diffuse(), Color(0, 0, 1, 1));
    EXPECT_EQ(from_pack.get<Texture2D>("speck").get_width(), 2u);
    // hdr and alpha are off and the samples are 0 to 4. The first pass has an empty tag, hence the
    // two spaces, and 515 is GL_LEQUAL. The second has no lighting, blends with 770 and 1,
    // GL_SRC_ALPHA and GL_ONE, and compares with 513, GL_LESS. The bloom slot has an empty name
    // too, with radius 3 and divisor 2, and "fade" is a slot without a bloom.
    EXPECT_EQ(describe_item<PipelineTemplate>(from_pack, "code.pip"),
              "00 0 4 pass  scene sun.lightn 515 pass glow scene none 770 1 513 slot  bloom 3 2 "
              "slot fade");
}
} // namespace
} // namespace Qor::GL
