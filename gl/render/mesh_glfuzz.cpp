// Mesh files of any form: bad data must come out as a data_error that wraps no fault of the
// code. A loaded mesh must index only vertices it has; it is then drawn through a renderer with a
// program that reads the position, so that GL reads whatever the indices name.

#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/testing/fuzzloading.h"
#include "gl/testing/testshaders.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;
using namespace Qor::GL;

const Program &program()
{
    static const Program p(Testing::passthrough_vertex(), Testing::constant_fragment());
    return p;
}

void check_indices(const Mesh &mesh)
{
    for (unsigned i = 0; i < mesh.get_n_batches(); ++i) {
        const Batch &batch = mesh.get_batch(i);
        if (batch.size() && batch.get_max_index() >= mesh.get_n_vertices())
            fuzz_fail("batch %u indexes vertex %u of %u", i, batch.get_max_index(),
                      mesh.get_n_vertices());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Mesh mesh;
    Testing::load_checked(data, size, Mesh::Loader(mesh),
                          {"std::invalid_argument (No vertex components)",
                           "std::invalid_argument (Too many vertex components)",
                           "std::out_of_range (Mesh::add_batch)",
                           "std::out_of_range (Mesh::Loader::vertices)"});
    check_indices(mesh);
    Renderer renderer;
    renderer.set_shader_program(&program());
    mesh.draw(renderer);
    return 0;
}
