#ifndef QOR_GL_RENDER_RENDERER_H_
#define QOR_GL_RENDER_RENDERER_H_

#include "core/noncopyable.h"
#include "gl/batch.h"
#include "gl/matrix.h"
#include "gl/programdata.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <type_traits>
#include <vector>

namespace Qor::GL {

class Camera;
class Clipping;
class CullFace;
class Lighting;
class Material;
class Mesh;
class Program;
class Renderable;
class Tag;
class Texture;
class Texturing;
class VertexArrayObject;

// The drawing context of one frame of one view: a stack of states (camera, model-view matrix,
// textures, material, lighting, clipping, program with its uniform data, vertex setup, face
// culling) that renderables push, change and pop as they descend, and that is put into GL just
// before each draw. A program that uses no built-in "gl_" variables gets matrices and
// parameters as uniforms ("projection_matrix", "eye_world_matrix", "eye_obj_matrix",
// "eye_obj_normal_matrix" and those of materials, lighting and clipping); without a program,
// or with one that uses them, drawing goes through the fixed-function state. Only what changed
// since the previous draw is sent.
class Renderer : private NonCopyable {
public:
    struct State {
        // Object to eye coordinates.
        Matrix modelview;
        const Camera *camera = nullptr;
        // A single texture on unit 0, or a set of units: setting one clears the other.
        const Texture *texture = nullptr;
        const Texturing *texturing = nullptr;
        // Units from here up are handed out by reserve_texture_unit.
        unsigned first_reserved_unit = 0;
        // The entries of the shared data list that belong to this state.
        unsigned data_count = 0;
        const Material *material = nullptr;
        const Lighting *lighting = nullptr;
        const Clipping *clipping = nullptr;
        // Null draws with the fixed-function state.
        const Program *program = nullptr;
        const Mesh *mesh = nullptr;
        // Used when there is no mesh.
        const VertexArrayObject *vertex_setup = nullptr;
        // Null draws without culling.
        const CullFace *winding_test = nullptr;
        bool reverse_winding = false;
        // Whether a setter changed what the record binds since it was pushed.
        bool changed_bindings = false;
        int object_lod_bias = 0;
        // The model-view matrices when the lighting and the clipping were set; meaningful only
        // while those are set.
        Matrix lighting_view;
        Matrix clipping_view;
    };

    // Pushes a state for a scope and pops back to the state before, also when an exception
    // passes (a failure of the pop itself then gives way to that exception, or to any other
    // one in flight).
    class Push : private NonCopyable {
    public:
        explicit Push(Renderer &renderer)
            : renderer_(renderer)
            , depth_(renderer.depth_)
        {
            renderer.push_state();
        }
        ~Push() noexcept(false)
        {
            // Restoring the state re-derives uniforms, which may fail; while an exception
            // passes, that one wins.
            try {
                while (renderer_.depth_ > depth_)
                    renderer_.pop_state();
            } catch (...) {
                if (std::uncaught_exceptions() == 0)
                    throw;
            }
        }

    private:
        Renderer &renderer_;
        unsigned depth_;
    };

    // Without a camera, projection and view are the identity.
    explicit Renderer(const Camera *camera = nullptr);
    // Pops what is left on the stack, then ends; never throws.
    ~Renderer();

    // end, then set_camera with a camera that is not null.
    void begin(const Camera *camera);
    // Resets the state (to the initial camera) and unbinds everything that drawing bound, so
    // that the next renderer starts from a clean GL state. invalid_operation "Renderer::end"
    // while states are pushed.
    void end();

    // Inline, as are the common cases of pop_state and add_shader_data: they run for every
    // drawn object.
    void push_state()
    {
        if (state_ == &states_.back())
            grow_stack();
        State &top = state_[1];
        copy_state(top, *state_);
        top.changed_bindings = false;
        state_ = &top;
        ++depth_;
    }
    // stack_underflow "Renderer::pop_state" on the last state.
    void pop_state()
    {
        if (depth_ == 0)
            throw_stack_underflow();
        const State &removed = *state_--;
        --depth_;
        changed_ |= RELOAD_LEGACY_MODELVIEW | OBJECT_MATRIX_CHANGED;
        // Most objects change only their matrix, data and vertices.
        if (removed.changed_bindings)
            rebind_popped(removed);
    }
    // How many states are pushed on the first one.
    unsigned get_depth() const { return depth_; }
    const State &get_state() const { return *state_; }

    // Also makes the camera's view matrix the model-view matrix.
    void set_camera(const Camera &camera);
    const Camera *get_camera() const { return state_->camera; }
    void set_matrix(const Matrix &matrix);
    // The model-view matrix becomes modelview * matrix: matrix applies first.
    void transform(const Matrix &matrix);
    const Matrix &get_matrix() const { return state_->modelview; }

    void set_texture(const Texture *texture);
    void set_texturing(const Texturing *texturing);
    // The highest unit not reserved yet in this state; a pop hands it back.
    unsigned reserve_texture_unit();
    void set_material(const Material *material);
    // The lighting and clipping take the current model-view matrix as their view.
    void set_lighting(const Lighting *lighting);
    void set_clipping(const Clipping *clipping);
    // With data, also add_shader_data.
    void set_shader_program(const Program *program, const ProgramData *data = nullptr);
    // Uniforms applied after the standard ones, in the order added; this state's additions go
    // when it is popped. Adding again what a popped sibling added costs nothing.
    void add_shader_data(const ProgramData &data)
    {
        const unsigned count = state_->data_count;
        if (count < data_list_.size()) {
            // Usually in place of what a popped sibling added.
            if (data_list_[count] != &data)
                replace_shader_data(count, data);
            ++state_->data_count;
            return;
        }
        append_shader_data(data);
    }
    // Drops data that popped states left in the list.
    void flush_shader_data();
    void set_mesh(const Mesh *mesh) { state_->mesh = mesh; }
    void set_vertex_setup(const VertexArrayObject *vertex_setup)
    {
        state_->vertex_setup = vertex_setup;
    }
    // Inline: every mesh sets its own, usually the one in place.
    void set_winding_test(const CullFace *winding_test)
    {
        if (winding_test == state_->winding_test)
            return;
        state_->winding_test = winding_test;
        touch_bindings();
    }
    // Binds the test of the opposite winding instead.
    void set_reverse_winding(bool reverse);
    void set_object_lod_bias(int bias);
    int get_object_lod_bias() const { return state_->object_lod_bias; }

    // render skips an excluded renderable until it is included again or the renderer ends.
    void exclude(const Renderable &renderable);
    void include(const Renderable &renderable);
    void render(const Renderable &renderable, const Tag &tag);

    void draw(Batch &batch);
    void draw_instanced(Batch &batch, unsigned count);

private:
    enum Change : std::uint8_t {
        RELOAD_LEGACY_MODELVIEW = 1,
        OBJECT_MATRIX_CHANGED = 2,
        LIGHTING_CHANGED = 4,
        CLIPPING_CHANGED = 8,
        DATA_LIST_CHANGED = 0x10,
        MATERIAL_CHANGED = 0x20,
        STANDARD_DATA_CHANGED = 0x40,
        PROJECTION_CHANGED = 0x80,
        ALL_CHANGED = 0xFF,
    };

    // Pushing copies a record, once per drawn object: the views only where they are in use,
    // since most objects set neither lighting nor clipping.
    static void copy_state(State &to, const State &from)
    {
        static_assert(std::is_trivially_copyable_v<State>);
        static_assert(offsetof(State, lighting_view) + 2 * sizeof(Matrix) == sizeof(State));
        std::memcpy(static_cast<void *>(&to), &from, offsetof(State, lighting_view));
        if (from.lighting)
            to.lighting_view = from.lighting_view;
        if (from.clipping)
            to.clipping_view = from.clipping_view;
    }
    void grow_stack();
    [[noreturn]] static void throw_stack_underflow();
    // Re-derives the uniforms that the removed record may have changed; the next draw compares
    // the bindings.
    void rebind_popped(const State &removed);
    // The list is no longer than count.
    void append_shader_data(const ProgramData &data);
    // In place of the entry at count, dropping those after it; inline, since every object
    // with data of its own replaces its popped sibling's, which is usually the last entry.
    void replace_shader_data(unsigned count, const ProgramData &data)
    {
        data_list_[count] = &data;
        if (count + 1 < data_list_.size())
            cut_data_list(count + 1);
        changed_ |= DATA_LIST_CHANGED;
    }
    // Drops the entries from count on.
    void cut_data_list(unsigned count);
    void write_camera_uniforms(const Camera *camera);
    template <typename T>
    void set_viewed(const T *object, const T *State::*field, Matrix State::*view, Change flag);
    // Writes the uniforms of the state's object again for the view it was set under.
    template <typename T>
    void rewrite_viewed(const T *State::*field, Matrix State::*view, Change flag);
    void reset_state();
    void unbind_all();
    // Most draws of a frame differ from the previous one only in the object: its matrices, its
    // data and its vertices. Those go alone; any other change takes every step, in order.
    // Inline into the draw functions.
    inline void apply_state();
    // False, having sent nothing, when GL no longer holds what the last full draw bound.
    inline bool apply_object_state();
    void apply_full_state();
    void bind_textures(bool legacy_enable);
    // Whether the program changed.
    bool apply_legacy_state();
    bool apply_shader_state();
    // Where the program takes the object matrices: at uniform locations of its own, which
    // each draw sets directly, or in a uniform block, through the standard data.
    void find_object_matrices(const Program &program);
    void write_object_matrices();
    void upload_object_matrices();
    void apply_data_list(bool program_changed);
    void bind_vertex_setup(bool legacy);
    void bind_winding_test();
    void load_legacy_matrices();

    // The fields of a record that a shader-path draw binds or uploads from, apart from the
    // object's matrix, data and vertices.
    struct Bindings {
        const Camera *camera = nullptr;
        const Texture *texture = nullptr;
        const Texturing *texturing = nullptr;
        const Material *material = nullptr;
        const Lighting *lighting = nullptr;
        const Clipping *clipping = nullptr;
        const Program *program = nullptr;
        const CullFace *winding_test = nullptr;
        bool reverse_winding = false;

        bool operator==(const Bindings &) const = default;
    };
    static Bindings get_bindings(const State &state);
    // A change to any of them makes the next draw compare the record with what the last full
    // draw bound; the record notes it, for its pop to do the same.
    void touch_bindings()
    {
        bindings_touched_ = true;
        state_->changed_bindings = true;
    }
    // Whether the record binds what the last full draw bound; apart, since few draws ask.
    [[gnu::noinline]] bool bound_as_applied() const;

    const Camera *initial_camera_;
    std::uint8_t changed_ = 0;
    // Opened by a full shader-path draw whose program takes the object matrices at locations
    // of its own; applied_ holds the bindings of its record. GL still holds them while nothing
    // was bound since the last draw ended, at drawn_epoch_.
    bool object_path_open_ = false;
    bool bindings_touched_ = false;
    Bindings applied_;
    std::uint64_t drawn_epoch_ = 0;
    bool legacy_matrices_pushed_ = false;
    // The records up to depth_; those above are left from popped states, for the next pushes
    // to overwrite.
    std::vector<State> states_;
    unsigned depth_ = 0;
    // The record at depth_.
    State *state_;
    ProgramData standard_data_;
    // Whether the standard data holds the object matrices.
    bool object_matrices_stored_ = false;
    struct ObjectMatrices {
        const Program *program = nullptr;
        bool direct = false;
        int matrix = -1;
        int normal_matrix = -1;
    } object_matrices_;
    std::vector<const ProgramData *> data_list_;
    std::set<const Renderable *> excluded_;
};

} // namespace Qor::GL

#endif
