// Collection files of any form, loaded into a GL resource collection whose source holds a
// picture, a shader module, a mesh and animation items for them to name: every item type's
// keyword is open to them, and named textures and programs are made by the collection's
// creators. Bad data must come out as a data_error that wraps no fault of the code; the
// refusals that the item loaders document are allowed.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/resources/resources.h"
#include "gl/testing/fuzzloading.h"
#include "gl/testing/textureimages.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Qor;
using namespace Qor::GL;

// A fragment stage only; its import has to be resolved through the collection, so an input that
// names this module as a program reaches the built-in modules as well.
const char tint_module[] = "import postprocess;\n"
                           "#pragma QOR stage(fragment)\n"
                           "void main() { frag_color = texture(source, texcoord)*0.5; }\n";

// The objects an input can refer to by name. The statement texts are string literals and a
// constant array, which live as long as the program, so the source can go on serving them for as
// long as it exists.
struct Files : DataFile::BuiltinSource {
    Files()
    {
        // Images are told apart by their content, so a bitmap serves as a ".png".
        add_object("picture.png", Testing::bitmap_file, Testing::bitmap_file_size);
        // The keyword "shader" takes this suffix, so a technique in the input can name the module
        // as its program.
        add_object("tint.glsl", tint_module);
        // Three vertices and one batch that uses indices 0 to 2, the smallest mesh with a triangle
        // in it.
        add_object("quad.mesh", "vertices VERTEX2 { vertex 0 0; vertex 1 0; vertex 0 1; };"
                                "batch TRIANGLES { indices 0 1 2; };");
        // The links are declared parent first, because "arm" looks up "root" by name.
        add_object("arm.arma", "link \"root\" {}; link \"arm\" { parent \"root\"; };");
        // Needs "arm.arma" from this same source. With the keyframe below it makes a chain: an
        // input that names "k.kframe" makes the collection load the keyframe, then its pose, then
        // the armature of that pose.
        add_object("p.pose", "armature \"arm.arma\"; link \"arm\" { rotation 1 0 0 1; };");
        // Three numbers for the position, then the pose by name.
        add_object("k.kframe", "position 1 2 3; pose \"p.pose\";");
    }
};

// Gives every run the same source, so the objects are registered once and not again for each
// input.
DataFile::BuiltinSource &files()
{
    // Built on the first call and kept until the program ends, so it outlives the collections that
    // refer to it, which are local to a run.
    static Files files;
    return files;
}

} // namespace

// Called by libFuzzer once for each input, many times in one process. Nothing may carry over from
// one input to the next, or a failure could not be repeated from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A new collection for each input: an item stored by an earlier one would make its name a
    // duplicate here, and a duplicate name is an error.
    Resources resources;
    // Added behind the built-in modules, which the collection searches first.
    resources.add_source(files());
    // The input is read as a collection file. Each allowed refusal is written as the type of the
    // wrapped exception with its message in parentheses, the form in which a data_error reports
    // its cause. They are all std::logic_error or types derived from it. The message is part of
    // the entry, so a loader check whose text changes, or a new documented check, needs its entry
    // changed or added here.
    Testing::load_checked(data, size, DataFile::Collection::Loader(resources),
                          {"std::invalid_argument (Camera::set_field_of_view)",
                           "std::invalid_argument (Camera::set_orthographic)",
                           "std::invalid_argument (Camera::set_aspect_ratio)",
                           "std::invalid_argument (Camera::set_depth_clip)",
                           "std::invalid_argument (Camera::set_position)",
                           "std::invalid_argument (Camera::set_look_direction)",
                           "std::invalid_argument (Camera::set_up_direction)",
                           "std::invalid_argument (Camera::look_at)",
                           "std::invalid_argument (Bloom::set_radius)",
                           "std::invalid_argument (Bloom::set_strength)",
                           "std::invalid_argument (ColorCurve::set_brightness_response)",
                           "std::invalid_argument (ColorCurve::set_exposure_adjust)",
                           "std::invalid_argument (ColorCurve::set_gamma)",
                           "std::invalid_argument (Light::Loader::attenuation)",
                           "std::invalid_argument (Material::Loader::shininess)",
                           "std::invalid_argument (Light::set_position)",
                           "std::invalid_argument (Light::set_spot_cutoff)",
                           "std::invalid_argument (Light::set_spot_direction)",
                           "std::invalid_argument (Light::set_spot_exponent)",
                           "std::invalid_argument (Lighting::set_fog_density)",
                           "std::invalid_argument (Matrix::frustum)",
                           "std::invalid_argument (Matrix::ortho)",
                           "std::invalid_argument (No vertex components)",
                           "std::invalid_argument (Too many vertex components)",
                           "std::invalid_argument (ProgramData::uniform)",
                           "std::invalid_argument (Texture1D::storage)",
                           "std::invalid_argument (Texture2D::storage)",
                           "std::invalid_argument (Texture3D::storage)",
                           "std::invalid_argument (Texture3D::load_image)",
                           "std::invalid_argument (Texture2DArray::layer_image)",
                           "std::invalid_argument (TextureCube::storage)",
                           "std::invalid_argument (Texture::set_max_anisotropy)",
                           "std::invalid_argument (get_sized_pixelformat)",
                           "std::invalid_argument (Animation::add_keyframe)",
                           "std::invalid_argument (Animation::Loader::event)",
                           "std::invalid_argument (Animation::Loader::slopes)",
                           "std::invalid_argument (Armature::Link::set_base)",
                           "std::invalid_argument (KeyFrame::UniformsLoader::insert)",
                           "std::invalid_argument (Pose::rotate_link)",
                           "std::invalid_argument (Transform::set_position)",
                           "std::invalid_argument (Transform::set_euler)",
                           "std::invalid_argument (Transform::set_rotation)",
                           "std::invalid_argument (Transform::set_scale)",
                           "std::invalid_argument (Transform::Loader::component)",
                           "std::length_error (BezierSpline::BezierSpline)",
                           "std::logic_error (too many control keyframes)",
                           "std::logic_error (empty uniform array)",
                           "std::logic_error (heterogeneous array contents)",
                           "std::logic_error (Armature must be specified first)",
                           "std::logic_error (Only one postprocessor allowed per slot)",
                           "std::logic_error (can't use both slopes and control keyframes in "
                           "same segment)",
                           "std::domain_error (TimeDelta::operator*)",
                           "std::out_of_range (AmbientOcclusion::set_n_samples)",
                           "std::out_of_range (Lighting::Loader::light)",
                           "std::out_of_range (Mesh::Loader::vertices)",
                           "std::out_of_range (Mesh::add_batch)",
                           "std::out_of_range (Object::LodLoader::LodLoader)",
                           "std::out_of_range (PipelineTemplate::Loader::multisample)",
                           "std::out_of_range (PostProcessor::Template::Loader::size_divisor)",
                           "std::out_of_range (Texturing::set_attachment)",
                           "std::out_of_range (link index above 65535)"});
    // Zero tells libFuzzer that the input may be kept in the corpus, whether it loaded or was
    // refused.
    return 0;
}
