// Cameras loaded from data files of any form. Bad data must come out as a data_error from a
// documented refusal, and every matrix of the camera must stay finite.

#include "gl/render/camera.h"
#include "gl/testing/fuzzloading.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;

using LinAl::is_finite;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A new camera for each input keeps the outcome a matter of the bytes alone, so a failing
    // input fails again when run by itself.
    GL::Camera camera;
    // The strings name the refusals that a file may meet, as the exception's type with its message
    // in brackets. A new refusal that a file can reach needs an entry here.
    GL::Testing::load_checked(data, size, GL::Camera::Loader(camera),
                              {"std::invalid_argument (Matrix::frustum)",
                               "std::invalid_argument (Matrix::ortho)",
                               "std::invalid_argument (Camera::set_field_of_view)",
                               "std::invalid_argument (Camera::set_orthographic)",
                               "std::invalid_argument (Camera::set_aspect_ratio)",
                               "std::invalid_argument (Camera::set_depth_clip)",
                               "std::invalid_argument (Camera::set_position)",
                               "std::invalid_argument (Camera::set_look_direction)",
                               "std::invalid_argument (Camera::set_up_direction)",
                               "std::invalid_argument (Camera::look_at)"});
    fuzz_check(is_finite(camera.get_position()), "the camera's position is not finite");
    // Finite settings do not ensure finite matrices. A position of (3e38, 3e38, 0) is finite, but
    // seen along (1, 1, 0) it lies about 4.2e38 along the look direction, beyond the largest float
    // of about 3.4e38.
    fuzz_check(is_finite(camera.get_matrix()), "the camera's matrix is not finite");
    fuzz_check(is_finite(camera.get_view_matrix()), "the camera's view matrix is not finite");
    fuzz_check(is_finite(camera.get_projection_matrix()),
               "the camera's projection matrix is not finite");
    return 0;
}
