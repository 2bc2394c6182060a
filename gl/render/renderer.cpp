#include "gl/render/renderer.h"

#include "gl/batch.h"
#include "gl/bindingepoch.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/matrixstack.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/clipping.h"
#include "gl/render/cullface.h"
#include "gl/render/lighting.h"
#include "gl/render/material.h"
#include "gl/render/mesh.h"
#include "gl/render/renderable.h"
#include "gl/render/texturing.h"
#include "gl/stack_underflow.h"
#include "gl/texture.h"
#include "gl/texunit.h"
#include "gl/vertexarrayobject.h"
#include "linal/matrix.h"

#include <stdexcept>
#include <string>

namespace Qor::GL {

namespace {

const std::string projection_matrix_name = "projection_matrix";
const std::string eye_world_matrix_name = "eye_world_matrix";
const std::string eye_obj_matrix_name = "eye_obj_matrix";
const std::string eye_obj_normal_matrix_name = "eye_obj_normal_matrix";

using Matrix3 = LinAl::Matrix<float, 3, 3>;

// The transpose of the inverse of the upper-left 3x3, taken as the inverse of its transpose;
// zero when that is singular, as for an object scaled to nothing, which then has no visible
// surface to light.
Matrix3 normal_matrix(const Matrix &modelview)
{
    Matrix3 transposed;
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned r = 0; r < 3; ++r)
            transposed(r, c) = modelview(c, r);
    try {
        return LinAl::invert(transposed);
    } catch (const LinAl::not_invertible &) {
        return Matrix3();
    }
}

// Most draws find nothing of the kind bound: ask before calling.
template <typename T>
void unbind_if_bound()
{
    if (T::current())
        T::unbind();
}

} // namespace

Renderer::Renderer(const Camera *camera)
    : initial_camera_(camera)
    , changed_(ALL_CHANGED)
{
    states_.reserve(16);
    states_.emplace_back();
    state_ = &states_.back();
    state_->first_reserved_unit = TexUnit::get_n_units();
    data_list_.reserve(32);
    if (camera)
        set_camera(*camera);
    else
        write_camera_uniforms(nullptr);
}

Renderer::~Renderer()
{
    try {
        // The records left would make end refuse; they are dropped unrestored, since end resets
        // everything anyway.
        depth_ = 0;
        state_ = &states_.front();
        end();
    } catch (...) {
        // A destructor must not throw; end has reset as much as it could.
    }
}

void Renderer::begin(const Camera *camera)
{
    end();
    if (camera)
        set_camera(*camera);
}

void Renderer::end()
{
    if (depth_ > 0)
        throw invalid_operation("Renderer::end");
    reset_state();
    // The next draw must send everything: GL may have changed in between.
    changed_ = ALL_CHANGED;
    if (initial_camera_)
        set_camera(*initial_camera_);
    else
        write_camera_uniforms(nullptr);
    data_list_.clear();
    excluded_.clear();
    object_matrices_ = ObjectMatrices();
    object_path_open_ = false;
    unbind_all();
}

void Renderer::reset_state()
{
    *state_ = State();
    state_->first_reserved_unit = TexUnit::get_n_units();
}

void Renderer::unbind_all()
{
    Mesh::unbind();
    Texturing::unbind();
    Texture::unbind_from(0);
    Material::unbind();
    Lighting::unbind();
    Clipping::unbind();
    Program::unbind();
    VertexArrayObject::unbind();
    Buffer::unbind_from(ELEMENT_ARRAY_BUFFER);
    CullFace::unbind();
    if (legacy_matrices_pushed_) {
        legacy_matrices_pushed_ = false;
        MatrixStack::projection().pop();
        MatrixStack::modelview().pop();
    }
}

void Renderer::grow_stack()
{
    states_.emplace_back();
    // The vector may have moved.
    state_ = &states_[depth_];
}

void Renderer::throw_stack_underflow()
{
    throw stack_underflow("Renderer::pop_state");
}

void Renderer::rebind_popped(const State &removed)
{
    bindings_touched_ = true;
    if (removed.material != state_->material)
        changed_ |= MATERIAL_CHANGED;
    // The uniforms hold what the removed record wrote; a lighting or clipping set again under
    // another view counts as changed too.
    const State &restored = *state_;
    const bool camera_changed = restored.camera != removed.camera;
    const bool lighting_changed =
        camera_changed || restored.lighting != removed.lighting ||
        (restored.lighting && restored.lighting_view != removed.lighting_view);
    const bool clipping_changed =
        camera_changed || restored.clipping != removed.clipping ||
        (restored.clipping && restored.clipping_view != removed.clipping_view);
    if (camera_changed)
        write_camera_uniforms(state_->camera);
    if (lighting_changed)
        rewrite_viewed(&State::lighting, &State::lighting_view, LIGHTING_CHANGED);
    if (clipping_changed)
        rewrite_viewed(&State::clipping, &State::clipping_view, CLIPPING_CHANGED);
}

void Renderer::write_camera_uniforms(const Camera *camera)
{
    standard_data_.uniform(projection_matrix_name,
                           camera ? camera->get_projection_matrix() : Matrix());
    standard_data_.uniform(eye_world_matrix_name, camera ? camera->get_view_matrix() : Matrix());
    changed_ |= PROJECTION_CHANGED | STANDARD_DATA_CHANGED;
}

// Lighting and clipping: objects that write uniforms for the view they were set under.
template <typename T>
void Renderer::set_viewed(const T *object, const T *State::*field, Matrix State::*view, Change flag)
{
    // Written before anything is stored, so that a failure leaves the state as it was.
    if (object)
        object->update_shader_data(standard_data_, state_->modelview);
    touch_bindings();
    state_->*field = object;
    state_->*view = state_->modelview;
    if (object)
        changed_ |= STANDARD_DATA_CHANGED;
    changed_ |= flag;
}

template <typename T>
void Renderer::rewrite_viewed(const T *State::*field, Matrix State::*view, Change flag)
{
    if (const T *object = state_->*field) {
        object->update_shader_data(standard_data_, state_->*view);
        changed_ |= STANDARD_DATA_CHANGED;
    }
    changed_ |= flag;
}

void Renderer::set_camera(const Camera &camera)
{
    touch_bindings();
    state_->camera = &camera;
    write_camera_uniforms(&camera);
    set_matrix(camera.get_view_matrix());
}

void Renderer::set_matrix(const Matrix &matrix)
{
    state_->modelview = matrix;
    changed_ |= RELOAD_LEGACY_MODELVIEW | OBJECT_MATRIX_CHANGED;
}

void Renderer::transform(const Matrix &matrix)
{
    state_->modelview *= matrix;
    changed_ |= RELOAD_LEGACY_MODELVIEW | OBJECT_MATRIX_CHANGED;
}

void Renderer::set_texture(const Texture *texture)
{
    if (texture == state_->texture && !state_->texturing)
        return;
    touch_bindings();
    state_->texture = texture;
    state_->texturing = nullptr;
}

void Renderer::set_texturing(const Texturing *texturing)
{
    if (texturing == state_->texturing && !state_->texture)
        return;
    touch_bindings();
    state_->texturing = texturing;
    state_->texture = nullptr;
}

unsigned Renderer::reserve_texture_unit()
{
    if (state_->first_reserved_unit == 0)
        throw std::out_of_range("Renderer::reserve_texture_unit");
    return --state_->first_reserved_unit;
}

void Renderer::set_material(const Material *material)
{
    // Passes set theirs, mostly none, for every object.
    if (!material && !state_->material)
        return;
    touch_bindings();
    state_->material = material;
    changed_ |= MATERIAL_CHANGED;
}

void Renderer::set_lighting(const Lighting *lighting)
{
    set_viewed(lighting, &State::lighting, &State::lighting_view, LIGHTING_CHANGED);
}

void Renderer::set_clipping(const Clipping *clipping)
{
    set_viewed(clipping, &State::clipping, &State::clipping_view, CLIPPING_CHANGED);
}

void Renderer::set_shader_program(const Program *program, const ProgramData *data)
{
    if (program != state_->program) {
        state_->program = program;
        touch_bindings();
    }
    if (program && data)
        add_shader_data(*data);
}

void Renderer::append_shader_data(const ProgramData &data)
{
    data_list_.push_back(&data);
    state_->data_count = static_cast<unsigned>(data_list_.size());
    changed_ |= DATA_LIST_CHANGED;
}

void Renderer::flush_shader_data()
{
    cut_data_list(state_->data_count);
}

void Renderer::cut_data_list(unsigned count)
{
    // Never grows, so that the draws that call it need no code to grow the list.
    while (data_list_.size() > count)
        data_list_.pop_back();
}

void Renderer::set_reverse_winding(bool reverse)
{
    if (reverse == state_->reverse_winding)
        return;
    state_->reverse_winding = reverse;
    touch_bindings();
}

void Renderer::set_object_lod_bias(int bias)
{
    state_->object_lod_bias = bias;
}

void Renderer::exclude(const Renderable &renderable)
{
    excluded_.insert(&renderable);
}

void Renderer::include(const Renderable &renderable)
{
    excluded_.erase(&renderable);
}

void Renderer::render(const Renderable &renderable, const Tag &tag)
{
    if (!excluded_.empty() && excluded_.count(&renderable))
        return;
    renderable.render(*this, tag);
}

Renderer::Bindings Renderer::get_bindings(const State &state)
{
    return Bindings{state.camera,   state.texture,  state.texturing,
                    state.material, state.lighting, state.clipping,
                    state.program,  state.winding_test, state.reverse_winding};
}

bool Renderer::bound_as_applied() const
{
    return get_bindings(*state_) == applied_;
}

void Renderer::apply_state()
{
    if (!object_path_open_ || (changed_ & (MATERIAL_CHANGED | STANDARD_DATA_CHANGED)) ||
        !apply_object_state())
        apply_full_state();
}

// The steps of apply_full_state that send the object, in the same order.
bool Renderer::apply_object_state()
{
    // Set again to the same, or popped back to what the last full draw bound, as passes do
    // for every object.
    if (bindings_touched_ && !bound_as_applied())
        return false;
    // Whoever drew in between may have bound something else.
    if (BindingEpoch::get() != drawn_epoch_)
        return false;
    bindings_touched_ = false;
    if (changed_ & OBJECT_MATRIX_CHANGED)
        upload_object_matrices();
    apply_data_list(false);
    // Usually a mesh, bound inline.
    if (const Mesh *mesh = state_->mesh)
        mesh->bind();
    else
        bind_vertex_setup(false);
    return true;
}

void Renderer::draw(Batch &batch)
{
    apply_state();
    batch.draw();
    drawn_epoch_ = BindingEpoch::get();
}

void Renderer::draw_instanced(Batch &batch, unsigned count)
{
    apply_state();
    batch.draw_instanced(count);
    drawn_epoch_ = BindingEpoch::get();
}

void Renderer::apply_full_state()
{
    // Until this draw has bound everything.
    object_path_open_ = false;
    const Program *program = state_->program;
    const bool legacy = !program || program->uses_legacy_variables();
    // Shaders sample whatever units they name; only the fixed-function path enables targets.
    bind_textures(!program);
    const bool program_changed = legacy ? apply_legacy_state() : apply_shader_state();
    if (program)
        apply_data_list(program_changed);
    bind_vertex_setup(legacy);
    bind_winding_test();
    if (legacy) {
        load_legacy_matrices();
        return;
    }
    // Object matrices in a uniform block go with the standard data, through every step.
    if (object_matrices_.direct) {
        applied_ = get_bindings(*state_);
        object_path_open_ = true;
        bindings_touched_ = false;
    }
}

void Renderer::bind_textures(bool legacy_enable)
{
    if (state_->texturing) {
        state_->texturing->bind(legacy_enable);
        return;
    }
    unbind_if_bound<Texturing>();
    if (state_->texture)
        state_->texture->bind_to(0, legacy_enable);
    else if (TexUnit::get_unit(0).get_texture())
        Texture::unbind_from(0);
}

bool Renderer::apply_legacy_state()
{
    // Before anything is pushed that end would have to pop through the same features.
    static Require legacy(QOR_legacy_features);
    // Before the lighting and clipping load their views, so that end puts back what was there.
    if (!legacy_matrices_pushed_) {
        MatrixStack::modelview().push();
        MatrixStack::projection().push();
        legacy_matrices_pushed_ = true;
    }

    if (state_->material)
        state_->material->bind();
    else
        Material::unbind();

    if (changed_ & LIGHTING_CHANGED) {
        if (state_->lighting) {
            MatrixStack::modelview() = state_->lighting_view;
            state_->lighting->bind();
            changed_ &= ~LIGHTING_CHANGED;
            changed_ |= RELOAD_LEGACY_MODELVIEW;
        } else {
            Lighting::unbind();
        }
    }

    if (const Clipping *clipping = state_->clipping) {
        if ((changed_ & CLIPPING_CHANGED) || Clipping::current() != clipping) {
            MatrixStack::modelview() = state_->clipping_view;
            clipping->bind(true);
            changed_ &= ~CLIPPING_CHANGED;
            changed_ |= RELOAD_LEGACY_MODELVIEW;
        }
    } else {
        unbind_if_bound<Clipping>();
    }

    if (const Program *program = state_->program) {
        const bool changed = Program::current() != program;
        program->bind();
        return changed;
    }
    Program::unbind();
    return false;
}

bool Renderer::apply_shader_state()
{
    if (state_->clipping)
        state_->clipping->bind(false);
    else
        unbind_if_bound<Clipping>();

    const Program &program = *state_->program;
    const bool program_changed = Program::current() != &program;
    program.bind();
    if (program_changed || object_matrices_.program != &program)
        find_object_matrices(program);

    const bool direct = object_matrices_.direct;
    if (direct && object_matrices_stored_) {
        // Stale values that the standard data would upload over the direct ones.
        standard_data_.remove_uniform(eye_obj_matrix_name);
        standard_data_.remove_uniform(eye_obj_normal_matrix_name);
        object_matrices_stored_ = false;
    } else if (!direct && (changed_ & OBJECT_MATRIX_CHANGED)) {
        write_object_matrices();
    }
    if (state_->material && ((changed_ & MATERIAL_CHANGED) || program_changed))
        state_->material->get_shader_data().apply();
    // Without a material nothing waits: setting one, or popping back to one, raises the flag.
    changed_ &= ~MATERIAL_CHANGED;
    if ((changed_ & STANDARD_DATA_CHANGED) || program_changed) {
        standard_data_.apply();
        changed_ &= ~STANDARD_DATA_CHANGED;
    }
    if (direct && ((changed_ & OBJECT_MATRIX_CHANGED) || program_changed))
        upload_object_matrices();
    return program_changed;
}

void Renderer::find_object_matrices(const Program &program)
{
    const Program::UniformMap &uniforms = program.get_uniforms();
    bool direct = true;
    const auto locate = [&](const std::string &name) {
        const auto i = uniforms.find(name);
        if (i == uniforms.end())
            return -1;
        if (i->second.block && i->second.block->bind_point >= 0)
            direct = false;
        return i->second.location;
    };
    object_matrices_.program = &program;
    object_matrices_.matrix = locate(eye_obj_matrix_name);
    object_matrices_.normal_matrix = locate(eye_obj_normal_matrix_name);
    object_matrices_.direct = direct;
}

void Renderer::write_object_matrices()
{
    standard_data_.uniform(eye_obj_matrix_name, state_->modelview);
    standard_data_.uniform(eye_obj_normal_matrix_name, normal_matrix(state_->modelview));
    object_matrices_stored_ = true;
    changed_ &= ~OBJECT_MATRIX_CHANGED;
    changed_ |= STANDARD_DATA_CHANGED;
}

void Renderer::upload_object_matrices()
{
    if (object_matrices_.matrix >= 0)
        glUniformMatrix4fv(object_matrices_.matrix, 1, GL_FALSE, state_->modelview.data());
    if (object_matrices_.normal_matrix >= 0)
        glUniformMatrix3fv(object_matrices_.normal_matrix, 1, GL_FALSE,
                           normal_matrix(state_->modelview).data());
    changed_ &= ~OBJECT_MATRIX_CHANGED;
}

void Renderer::apply_data_list(bool program_changed)
{
    if (state_->data_count < data_list_.size()) {
        // A state that added data was popped: what it applied must be overwritten.
        cut_data_list(state_->data_count);
    } else if (!(changed_ & DATA_LIST_CHANGED) && !program_changed) {
        return;
    }
    for (const ProgramData *data : data_list_)
        data->apply();
    changed_ &= ~DATA_LIST_CHANGED;
}

void Renderer::bind_vertex_setup(bool legacy)
{
    if (const Mesh *mesh = state_->mesh) {
        if (legacy)
            mesh->bind_legacy();
        else
            mesh->bind();
        return;
    }
    unbind_if_bound<Mesh>();
    if (state_->vertex_setup)
        state_->vertex_setup->bind();
    else
        VertexArrayObject::unbind();
}

void Renderer::bind_winding_test()
{
    if (const CullFace *test = state_->winding_test)
        (state_->reverse_winding ? test->get_reverse() : *test).bind();
    else
        unbind_if_bound<CullFace>();
}

void Renderer::load_legacy_matrices()
{
    if (changed_ & PROJECTION_CHANGED) {
        const Camera *camera = state_->camera;
        MatrixStack::projection() = camera ? camera->get_projection_matrix() : Matrix();
        changed_ &= ~PROJECTION_CHANGED;
    }
    if (changed_ & RELOAD_LEGACY_MODELVIEW) {
        MatrixStack::modelview() = state_->modelview;
        changed_ &= ~RELOAD_LEGACY_MODELVIEW;
    }
}

} // namespace Qor::GL
