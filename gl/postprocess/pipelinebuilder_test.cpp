#include "gl/postprocess/pipelinebuilder.h"

#include "core/key_error.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/render/renderable.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::GL {
namespace {

class Nothing : public Renderable {
public:
    void render(Renderer &, const Tag &) const override {}
};

class NoEffect : public PostProcessor {};

// Binding names needs no GL: only building does.
TEST(PipelineBuilder, BindsOnlyTheTemplatesNames)
{
    PipelineTemplate tmpl;
    Testing::load_text(PipelineTemplate::Loader(tmpl),
                       "pass \"a\" \"scene\" { };\npass \"b\" \"\" { };\n"
                       "pass \"c\" \"scene\" { };\n"
                       "postprocessor \"fade\" { };\ncolorcurve;\npostprocessor \"\" { bloom; };");
    PipelineBuilder builder(tmpl);
    Nothing scene, other;
    NoEffect fade;
    builder.set_renderable("scene", scene);
    builder.set_renderable("scene", other);
    // A pass may draw the renderable of the empty name.
    builder.set_renderable("", scene);
    builder.set_postprocessor("fade", fade);

    for (const char *name : {"Scene", "fade", "a"})
        EXPECT_THROW(builder.set_renderable(name, scene), key_error) << name;
    // Unnamed slots cannot be bound, not even by the empty name.
    for (const char *name : {"", "scene", "colorcurve", "bloom"})
        EXPECT_THROW(builder.set_postprocessor(name, fade), key_error) << name;
}

// The errors name the template's file when the builder knows it, so that a user knows what
// to mend.
TEST(PipelineBuilder, UnknownNamesNameTheTemplate)
{
    PipelineTemplate tmpl;
    Testing::load_text(PipelineTemplate::Loader(tmpl),
                       "pass \"\" \"scenery\" { };\npostprocessor \"fade\" { };");
    Nothing scene;
    NoEffect fade;
    struct Case {
        const char *file_name;
        bool renderable;
        const char *what;
    };
    const Case cases[] = {
        {"code.pip", true, "\"scene\" not in the passes of code.pip"},
        {"code.pip", false, "\"glow\" not in the effect slots of code.pip"},
        {"", true, "\"scene\" not in the passes of the pipeline template"},
        {"", false, "\"glow\" not in the effect slots of the pipeline template"},
    };
    for (const Case &c : cases) {
        PipelineBuilder builder(tmpl, c.file_name);
        try {
            if (c.renderable)
                builder.set_renderable("scene", scene);
            else
                builder.set_postprocessor("glow", fade);
            ADD_FAILURE() << "bound: " << c.what;
        } catch (const key_error &e) {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
}

} // namespace
} // namespace Qor::GL
