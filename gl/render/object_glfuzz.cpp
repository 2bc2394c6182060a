// Object files of any form (levels of detail with meshes and techniques by name or inline,
// sphere hints), loaded with a collection that holds a mesh, a technique and a program; or,
// when the first byte is odd, instance files of such an object. Bad data must come out as a
// data_error that wraps no fault of the code; the refusals are those of the loaders of levels,
// meshes, techniques, textures and uniform values. The bounding sphere of a whole file must hold
// every finite vertex position of the levels; each level is then drawn through an instance.

#include "datafile/collection.h"
#include "gl/program.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/render/object.h"
#include "gl/render/objectinstance.h"
#include "gl/render/renderer.h"
#include "gl/render/technique.h"
#include "gl/testing/fuzzloading.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/testshaders.h"
#include "linal/not_invertible.h"
#include "strings/testing/fuzzcheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdlib.h>

namespace {

using namespace Qor;
using namespace Qor::GL;

// Passes without a program draw with the fixed-function state; set before the harness makes
// the context, unless the environment asks for another.
const bool compatibility = (setenv("QOR_TEST_GL_PROFILE", "compatibility", 0), true);

struct Items {
    DataFile::Collection collection;

    Items()
    {
        auto *program = new Program(Testing::passthrough_vertex(), Testing::constant_fragment());
        collection.add("prog", program);
        auto *mesh = new Mesh;
        collection.add("quad", mesh);
        MeshBuilder builder(*mesh);
        builder.begin(TRIANGLE_FAN);
        builder.vertex(0, 0, 0);
        builder.vertex(1, 0, 0);
        builder.vertex(1, 1, 0);
        builder.vertex(0, 1, 0);
        builder.end();
        auto *technique = new Technique;
        collection.add("tech", technique);
        Testing::load_text(Technique::Loader(*technique, collection),
                           "pass \"\" { shader \"prog\"; };\npass \"plain\" { };");
    }
};

DataFile::Collection &items()
{
    // Never destroyed: at exit, GL's tables may be gone before the items.
    static Items *items = new Items;
    return items->collection;
}

// Notes whether the whole file was read: a load that fails midway leaves meshes that the sphere
// does not take in yet.
class CompleteLoader : public Object::Loader {
public:
    CompleteLoader(Object &object, DataFile::Collection &collection)
        : Object::Loader(object, collection)
    {}

    bool complete = false;

protected:
    void finish() override
    {
        Object::Loader::finish();
        complete = true;
    }
};

// Draws at the level it is given.
class Probe : public ObjectInstance {
public:
    Probe(const Object &object, int level)
        : ObjectInstance(object)
        , level_(level)
    {}

    int get_level_of_detail(const Renderer &) const override { return level_; }

private:
    int level_;
};

void check_sphere(const Object &object)
{
    const BoundingSphere &sphere = *object.get_bounding_sphere();
    for (unsigned level = 0; level < object.get_n_levels(); ++level) {
        const Mesh *mesh = object.get_mesh(level);
        if (!mesh || sphere.empty || !std::isfinite(sphere.radius))
            continue;
        const VertexArray &vertices = mesh->get_vertices();
        int offset = vertices.get_format().offset(VERTEX3);
        const bool flat = offset < 0;
        if (flat)
            offset = vertices.get_format().offset(VERTEX2);
        for (unsigned i = 0; offset >= 0 && i < vertices.size(); ++i) {
            const float *p = vertices.get_data().data() + i * vertices.get_stride() + offset;
            const LinAl::Vector3 point(p[0], p[1], flat ? 0.0f : p[2]);
            const float distance = length(point - sphere.center);
            // Far beyond float rounding; points too large to measure are left out.
            if (std::isfinite(distance) && distance > sphere.radius * 1.001f + 1e-3f)
                fuzz_fail("vertex %u of level %u lies %g from the center of a sphere of radius %g",
                          i, level, distance, sphere.radius);
        }
    }
}

void draw(const Object &object)
{
    for (unsigned level = 0; level < object.get_n_levels(); ++level)
        if (!object.get_technique(level))
            return;
    Renderer renderer;
    for (unsigned level = 0; level <= object.get_n_levels(); ++level) {
        const Probe probe(object, static_cast<int>(level));
        renderer.render(probe, Tag());
        renderer.render(probe, Tag("plain"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static_cast<void>(compatibility);
    if (size == 0)
        return 0;
    Object object;
    if (data[0] & 1) {
        object.set_mesh(0, &items().get<Mesh>("quad"));
        object.set_technique(0, &items().get<Technique>("tech"));
        ObjectInstance instance(object);
        Testing::load_checked(data + 1, size - 1, ObjectInstance::Loader(instance),
                              {"std::invalid_argument (Transform::set_position)",
                               "std::invalid_argument (Transform::set_euler)",
                               "std::invalid_argument (Transform::set_rotation)",
                               "std::invalid_argument (Transform::set_scale)",
                               "std::invalid_argument (Transform::Loader::component)"});
        try {
            instance.render(Tag());
        } catch (const LinAl::not_invertible &) {
            // A placement without an inverse (a zero scale) has no normal matrix for shaders.
        }
        return 0;
    }
    CompleteLoader loader(object, items());
    Testing::load_checked(data + 1, size - 1, loader,
                          {"std::out_of_range (Object::LodLoader::LodLoader)",
                           "std::invalid_argument (No vertex components)",
                           "std::invalid_argument (Too many vertex components)",
                           "std::out_of_range (Mesh::add_batch)",
                           "std::out_of_range (Mesh::Loader::vertices)",
                           "std::out_of_range (Texturing::set_attachment)",
                           "std::invalid_argument (Material::Loader::shininess)",
                           "std::invalid_argument (Texture2D::storage)",
                           "std::invalid_argument (get_sized_pixelformat)",
                           "std::invalid_argument (Texture::set_max_anisotropy)",
                           "std::invalid_argument (ProgramData::uniform)",
                           "std::logic_error (heterogeneous array contents)",
                           "std::logic_error (empty uniform array)"});
    if (loader.complete)
        check_sphere(object);
    draw(object);
    return 0;
}
