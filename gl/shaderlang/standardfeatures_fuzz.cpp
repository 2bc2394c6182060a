// Standard features from data files, as the "standard" keyword of program files reads them, and
// the sources that the program builder writes for them. No GL call is made before a program is
// built, so everything up to the source texts runs here. Bad features must be refused with the
// loader's data_error or the builder's invalid_variable_definition (lexical_error for a uniform
// array referenced whole); anything else escaping is a finding.

#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/shaderlang/programbuilder.h"
#include "gl/shaderlang/standardfeatures.h"
#include "gl/shaderlang/variableresolution.h"
#include "io/memory.h"
#include "strings/lexical_error.h"

#include <cstddef>
#include <cstdint>

namespace {

void write_sources(Qor::GL::StandardFeatures features, bool legacy)
{
    using Qor::GL::ProgramBuilder;
    features.legacy = legacy;
    ProgramBuilder builder(features);
    const ProgramBuilder::VariableResolution resolution = builder.resolve();
    for (bool uniform_blocks : {false, true}) {
        builder.create_source(resolution, ProgramBuilder::VERTEX, uniform_blocks);
        builder.create_source(resolution, ProgramBuilder::FRAGMENT, uniform_blocks);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::IO::Memory memory(reinterpret_cast<const char *>(data), static_cast<unsigned>(size));
    Qor::GL::StandardFeatures features(false);
    try {
        Qor::DataFile::Parser parser(memory, "features");
        Qor::GL::StandardFeatures::Loader(features).load(parser);
    } catch (const Qor::DataFile::data_error &) {
        return 0;
    }
    for (bool legacy : {false, true}) {
        try {
            write_sources(features, legacy);
        } catch (const Qor::GL::invalid_variable_definition &) {
        } catch (const Qor::lexical_error &) {
        }
    }
    return 0;
}
