/*
 * Looks up a linked GL program by name, compiling it from the built-in shader sources on first use
 * and returning the same object afterwards.
 */
#ifndef QOR_DEMOSCENE_EFFECTPROGRAM_H_
#define QOR_DEMOSCENE_EFFECTPROGRAM_H_

// TEMPORARY: the effects' programs, compiled once per process, until the demo collection that
// serves them lands.

#include "datafile/builtinsource.h"
#include "demoscene/shaderlib.h"
#include "gl/program.h"
#include "gl/shaderlang/programcompiler.h"
#include "io/file_not_found.h"
#include "io/seekable.h"

#include <map>
#include <memory>
#include <string>

namespace Qor::DemoScene {

inline const GL::Program &effect_program(const std::string &name)
{
    static DataFile::BuiltinSource source;
    static std::map<std::string, std::unique_ptr<GL::Program>> programs;
    // A new name gets a null entry here, which the test below takes as not compiled yet.
    auto &program = programs[name];
    if (!program) {
        init_shaderlib(source);
        std::unique_ptr<IO::Seekable> io(source.open(name));
        if (!io)
            throw IO::file_not_found(name);
        GL::ProgramCompiler compiler;
        compiler.compile(*io, name);
        auto made = std::make_unique<GL::Program>();
        compiler.add_shaders(*made);
        made->link();
        // Stored only once linked: if opening, compiling or linking throws, the entry stays null
        // and the next call tries again.
        program = std::move(made);
    }
    return *program;
}

} // namespace Qor::DemoScene

#endif
