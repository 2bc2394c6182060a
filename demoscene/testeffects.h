#ifndef QOR_DEMOSCENE_TESTEFFECTS_H_
#define QOR_DEMOSCENE_TESTEFFECTS_H_

#include "demoscene/filmgrain.h"
#include "demoscene/testdatadir.h"
#include "demoscene/vignette.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/testing/loadtext.h"

#include <string>

namespace Qor::DemoScene::Test {

// What the launcher registers for pipeline files, once per test process (a keyword registered
// twice is a key_error).
inline void register_effects()
{
    static const bool registered = [] {
        auto &postprocessors = GL::PipelineTemplate::get_postprocessor_registry();
        postprocessors.register_type<FilmGrain>("film_grain");
        postprocessors.register_type<Vignette>("vignette");
        return true;
    }();
    static_cast<void>(registered);
}

// The error of the show's pipeline "code.pip" loaded with a text replaced, and the line where
// the replaced text starts.
struct DamagedLoad {
    std::string error;
    unsigned line;
};

inline DamagedLoad load_damaged_show_pipeline(const std::string &from, const std::string &to)
{
    register_effects();
    const DamagedFile pipeline = damaged_data_file("code.pip", from, to);
    GL::PipelineTemplate tmpl;
    return {GL::Testing::load_error(GL::PipelineTemplate::Loader(tmpl), pipeline.text, "code.pip"),
            pipeline.line};
}

} // namespace Qor::DemoScene::Test

#endif
