/*
 * Feeds pass statements as text to the pass loader and compares the result with the objects of a
 * small named collection, mostly by address. Further tests copy, assign, move and apply loaded
 * passes to show what they share and what each has of its own. Whether an inline texture still
 * lives is asked of GL, by a name noted while it did, so a GL context has to be current. The
 * collection belongs to the fixture and outlives the passes of a test, which hold plain pointers
 * into it.
 */
#include <gtest/gtest.h>

#include "gl/render/renderpass.h"

#include "datafile/collection.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/material.h"
#include "gl/render/renderer.h"
#include "gl/render/texturing.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/testshaders.h"
#include "gl/texture2d.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::load_error;
using Testing::load_text;

// A program with the uniforms "tint" and "gain", a material and two textures, by name.
class PassFiles : public testing::Test {
protected:
    PassFiles()
    {
        // Both uniforms contribute to the output. A GLSL linker may drop a uniform that has no
        // effect, and loading a value for it could then fail like the one for "missing".
        collection.add(
            "tinted",
            new Program(Testing::vertex_source("ATTRIBUTE vec4 vertex;\n"
                                               "uniform float gain;\n"
                                               "void main() { gl_Position = vertex * "
                                               "gain; }\n"),
                        Testing::fragment_source("uniform vec4 tint;\n"
                                                 "void main() { FRAG_COLOR = tint; }\n")));
        collection.add("red", new Material);
        // The explicit type is the base class Texture, the same type that texture() asks the
        // collection for.
        collection.add<Texture>("stone", new Texture2D);
        collection.add<Texture>("wood", new Texture2D);
    }

    // Loading again into the same pass builds on what the earlier text left there;
    // LoadsEveryKeyword relies on this.
    void load(RenderPass &pass, const std::string &text)
    {
        load_text(RenderPass::Loader(pass, collection), text, "test.tech");
    }

    // Gives the collection's own object, so that comparing pointers with it tests identity and not
    // equal contents.
    const Texture *texture(const std::string &name) { return &collection.get<Texture>(name); }

    DataFile::Collection collection;
};

TEST_F(PassFiles, LoadsEveryKeyword)
{
    RenderPass pass;
    EXPECT_EQ(pass.get_texturing(), nullptr);
    // "shader" has to precede "uniforms", because the values are checked against the program when
    // their block is read.
    load(pass, "shader \"tinted\";\n"
               "uniforms { uniform \"tint\" 1.0 0.0 0.0 1.0; uniform \"gain\" 2.0; };\n"
               "uniform_slot \"tint\";\n"
               "material \"red\";\n"
               "material_slot \"surface\";\n"
               "back_faces true;\n"
               "texunit 1 \"diffuse_map\" { texture \"stone\"; };\n");
    EXPECT_EQ(pass.get_shader_program(), &collection.get<Program>("tinted"));
    ASSERT_NE(pass.get_shader_data(), nullptr);
    // "gain" is expected first although the text sets "tint" first, so the list does not follow
    // the order of the statements.
    EXPECT_EQ(pass.get_shader_data()->get_uniform_names(),
              (std::vector<std::string>{"gain", "tint"}));
    EXPECT_EQ(pass.get_slotted_uniform_name("tint"), "tint");
    // "gain" has a value but no "uniform_slot" statement, and a value alone does not make a slot.
    EXPECT_EQ(pass.get_slotted_uniform_name("gain"), "");
    EXPECT_EQ(pass.get_material(), &collection.get<Material>("red"));
    EXPECT_EQ(pass.get_material_slot(), "surface");
    EXPECT_TRUE(pass.get_back_faces());
    ASSERT_NE(pass.get_texturing(), nullptr);
    EXPECT_EQ(pass.get_texturing()->get_attached_texture(1), texture("stone"));
    EXPECT_EQ(pass.get_texture_index("diffuse_map"), 1);
    EXPECT_EQ(pass.get_texture_index("normal_map"), -1);

    // A second block replaces all values; "shader" alone keeps them.
    load(pass, "uniforms { uniform \"gain\" 3.0; };\nshader \"tinted\";");
    // "tint" from the first text is gone, and "gain" has survived the "shader" statement that
    // followed it.
    EXPECT_EQ(pass.get_shader_data()->get_uniform_names(), std::vector<std::string>{"gain"});
}

TEST_F(PassFiles, StatementErrors)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // The number in an expected message is the line of the failing statement: the text with
    // "missing" in its second line gives "test.tech:2". The unit 100000 is refused when its block
    // ends, after the texture itself was found.
    const std::vector<Case> cases = {
        {"uniforms { uniform \"gain\" 1.0; };",
         "test.tech:1: Qor::GL::invalid_operation (RenderPass::Loader::uniforms)"},
        // The values are checked against the program.
        {"shader \"tinted\";\nuniforms { uniform \"missing\" 1.0; };",
         "test.tech:2: Qor::key_error"},
        {"shader \"missing\";", "test.tech:1: Qor::key_error"},
        {"material \"missing\";", "test.tech:1: Qor::key_error"},
        {"texunit 0 { texture \"missing\"; };", "test.tech:1: Qor::key_error"},
        {"texunit 100000 { texture \"stone\"; };",
         "test.tech:1: std::out_of_range (Texturing::set_attachment)"},
        {"back_faces 1;", "test.tech:1: "},
        {"material_slot;", "test.tech:1: "},
        {"texunit \"diffuse_map\" { };", "test.tech:1: "},
    };
    // A fresh pass for each case keeps a program set by one text from satisfying the "uniforms"
    // block of another.
    for (const Case &c : cases) {
        RenderPass pass;
        const std::string error =
            load_error(RenderPass::Loader(pass, collection), c.text, "test.tech");
        // Comparing just the start lets the last three cases fix the place of the error while
        // leaving its wording open.
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
    }

    // Without a collection, a lookup by name has nowhere to go. The texture case reports Texturing
    // instead of RenderPass because the block of a unit is read by a loader of its own. No file
    // name is passed here, hence "test" in the messages.
    const std::vector<Case> without_collection = {
        {"shader \"tinted\";", "test:1: Qor::DataFile::no_collection (Qor::GL::RenderPass)"},
        {"material \"red\";", "test:1: Qor::DataFile::no_collection (Qor::GL::RenderPass)"},
        {"texunit 0 { texture \"stone\"; };",
         "test:1: Qor::DataFile::no_collection (Qor::GL::Texturing)"},
    };
    for (const Case &c : without_collection) {
        RenderPass pass;
        EXPECT_EQ(load_error(RenderPass::Loader(pass), c.text), c.error);
    }
}

TEST_F(PassFiles, TextureUnitBlocks)
{
    RenderPass empty;
    // A block creates the texturing object even if it attaches nothing, so the pointer is set
    // while the number of units stays 0.
    load(empty, "texunit 2 { };");
    ASSERT_NE(empty.get_texturing(), nullptr);
    EXPECT_EQ(empty.get_texturing()->get_n_units(), 0u);

    RenderPass repeated;
    // The second block replaces the texture of unit 0 without giving a name. The third repeats the
    // name "a" on unit 3, which moves the slot there: its index goes from 0 to 3, though unit 3
    // gets no texture.
    load(repeated, "texunit 0 \"a\" { texture \"stone\"; };\n"
                   "texunit 0 { texture \"wood\"; };\n"
                   "texunit 3 \"a\" { };\n");
    EXPECT_EQ(repeated.get_texturing()->get_attached_texture(0), texture("wood"));
    EXPECT_EQ(repeated.get_texture_index("a"), 3);

    // A copy has its own units.
    RenderPass copy(repeated);
    // The change has to stay in the copy; the original still shows "wood" on unit 0 afterwards.
    copy.set_texture(0, texture("stone"));
    EXPECT_EQ(copy.get_texturing()->get_attached_texture(0), texture("stone"));
    EXPECT_EQ(repeated.get_texturing()->get_attached_texture(0), texture("wood"));
    EXPECT_EQ(copy.get_texture_index("a"), 3);
}

// The name of a texture whose GL object exists: without direct state access, once bound.
GLuint existing_id(const Texture &texture)
{
    // glIsTexture denies a name that was reserved but never bound. Without this bind, a later
    // check that the texture is gone could succeed although the texture still lives.
    texture.bind_to(0);
    Texture::unbind_from(0);
    return texture.get_id();
}

TEST_F(PassFiles, OwnsTheTexturesItDefines)
{
    auto pass = std::make_unique<RenderPass>();
    load(*pass, "texunit 0 { texture2d { storage RGBA 1 1; }; };");
    const Texture *inline_texture = pass->get_texturing()->get_attached_texture(0);
    ASSERT_NE(inline_texture, nullptr);
    // The name is noted now because inline_texture dangles once the last pass that holds the
    // texture is gone; after that, just the number may be used.
    const GLuint id = existing_id(*inline_texture);
    EXPECT_TRUE(glIsTexture(id));

    // Copies share it: it goes with the last of them.
    auto copy = std::make_unique<RenderPass>(*pass);
    pass.reset();
    // The units of the copy are separate but point to the same texture, which the copy keeps alive
    // through its own reference.
    EXPECT_EQ(copy->get_texturing()->get_attached_texture(0), inline_texture);
    EXPECT_TRUE(glIsTexture(id));
    copy.reset();
    EXPECT_FALSE(glIsTexture(id));

    // Another texture on the unit lets it go as well.
    RenderPass replaced;
    load(replaced, "texunit 0 { texture2d { storage RGBA 1 1; }; };");
    const GLuint replaced_id = existing_id(*replaced.get_texturing()->get_attached_texture(0));
    // Setting a texture directly also drops the reference that the loader left for this unit. It
    // was the last one here, so the GL object goes at once.
    replaced.set_texture(0, texture("stone"));
    EXPECT_FALSE(glIsTexture(replaced_id));
}

TEST_F(PassFiles, AssignmentTakesTheSettingsWithUnitsOfItsOwn)
{
    RenderPass pass;
    load(pass, "shader \"tinted\";\n"
               "uniforms { uniform \"gain\" 2.0; };\n"
               "uniform_slot \"gain\";\n"
               "material \"red\";\n"
               "material_slot \"surface\";\n"
               "back_faces true;\n"
               "texunit 0 \"base\" { texture2d { storage RGBA 1 1; }; };\n");
    const Texture *inline_texture = pass.get_texturing()->get_attached_texture(0);
    const GLuint id = existing_id(*inline_texture);

    RenderPass assigned;
    // The target starts with a different unit and slot name, so that an assignment that merged
    // settings instead of replacing them would show.
    load(assigned, "texunit 2 \"detail\" { texture \"wood\"; };");
    assigned = pass;
    EXPECT_EQ(assigned.get_shader_program(), pass.get_shader_program());
    // The uniform values are shared, so the addresses are equal; the texturing object below must
    // differ.
    EXPECT_EQ(assigned.get_shader_data(), pass.get_shader_data());
    EXPECT_EQ(assigned.get_slotted_uniform_name("gain"), "gain");
    EXPECT_EQ(assigned.get_material(), pass.get_material());
    EXPECT_EQ(assigned.get_material_slot(), "surface");
    EXPECT_TRUE(assigned.get_back_faces());
    EXPECT_EQ(assigned.get_texture_index("base"), 0);
    EXPECT_EQ(assigned.get_texture_index("detail"), -1);
    ASSERT_NE(assigned.get_texturing(), nullptr);
    EXPECT_NE(assigned.get_texturing(), pass.get_texturing());
    // Unit 0 of the source is what remains; "wood" on unit 2 went with the old texturing object.
    EXPECT_EQ(assigned.get_texturing()->get_n_units(), 1u);
    EXPECT_EQ(assigned.get_texturing()->get_attached_texture(0), inline_texture);

    // Assigned to itself, a pass keeps its texturing object; a move hands it over.
    const Texturing *texturing = assigned.get_texturing();
    const RenderPass &same = assigned;
    assigned = same;
    // Copying makes a new texturing object, so an unchanged address shows that self-assignment
    // rebuilt nothing.
    EXPECT_EQ(assigned.get_texturing(), texturing);
    EXPECT_EQ(assigned.get_texturing()->get_attached_texture(0), inline_texture);
    // From here on the inline texture is held by pass and moved. The emptied assigned stays in
    // scope to the end, so it must not keep a reference, or the last check would still find the
    // texture.
    RenderPass moved(std::move(assigned));
    EXPECT_EQ(moved.get_texturing(), texturing);

    // The inline texture goes with the last pass that holds it.
    pass = RenderPass();
    // moved still holds the texture after pass has let go of it.
    EXPECT_TRUE(glIsTexture(id));
    moved = RenderPass();
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(PassFiles, ApplyHandsTheSettingsToTheRenderer)
{
    RenderPass pass;
    // The material is defined inline this time, so the collection does not know it and the check
    // below compares with the pass's own getter.
    load(pass, "shader \"tinted\";\n"
               "uniforms { uniform \"gain\" 2.0; };\n"
               "material { diffuse 1 0 0 1; };\n"
               "back_faces true;\n"
               "texunit 0 { texture \"stone\"; };\n");
    Renderer renderer;
    // A single texture is set beforehand so that apply has something to clear: the pass brings a
    // texturing object, and state.texture must be null afterwards.
    renderer.set_texture(texture("wood"));
    // Each apply runs between push_state and pop_state, which keeps the settings of one pass out
    // of the next check.
    renderer.push_state();
    pass.apply(renderer);
    const Renderer::State &state = renderer.get_state();
    EXPECT_EQ(state.texturing, pass.get_texturing());
    EXPECT_EQ(state.texture, nullptr);
    EXPECT_EQ(state.material, pass.get_material());
    EXPECT_EQ(state.program, pass.get_shader_program());
    // The uniform values of the pass count as one set of data, however many uniforms it holds.
    EXPECT_EQ(state.data_count, 1u);
    // "back_faces" reaches the renderer as a reversed winding.
    EXPECT_TRUE(state.reverse_winding);
    renderer.pop_state();

    // Without a program the renderer draws with the fixed-function state.
    const RenderPass plain;
    // A pass with nothing set must give null and 0 for these fields, not leave them out.
    renderer.push_state();
    plain.apply(renderer);
    EXPECT_EQ(renderer.get_state().program, nullptr);
    EXPECT_EQ(renderer.get_state().texturing, nullptr);
    EXPECT_EQ(renderer.get_state().data_count, 0u);
    renderer.pop_state();
}

} // namespace
} // namespace Qor::GL
