#ifndef QOR_DEMOSCENE_TESTEFFECTS_H_
#define QOR_DEMOSCENE_TESTEFFECTS_H_

#include "demoscene/filmgrain.h"
#include "demoscene/vignette.h"
#include "gl/postprocess/pipelinetemplate.h"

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

} // namespace Qor::DemoScene::Test

#endif
