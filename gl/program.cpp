/*
 * Builds a GL program from shaders, links it and turns the driver's reflection queries into tables
 * of uniforms, uniform blocks and attributes. Shaders and bindings have to be in place before
 * link(), which drops the old tables, links, records the uniforms, assigns them to buffer blocks
 * and leaves the rest to the default block. Blocks and uniforms point at each other, which works
 * because std::map elements keep their addresses. The layout hashes made on the way also choose
 * the binding points. The data file loader feeds the same public methods and links at the end.
 */
#include "gl/program.h"

#include "core/hashing.h"
#include "core/key_error.h"
#include "gl/bufferrange.h"
#include "gl/compile_error.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/fragmentshader.h"
#include "gl/geometryshader.h"
#include "gl/infolog.h"
#include "gl/shader.h"
#include "gl/vertexshader.h"
#include "strings/formatter.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

#include <GL/glext.h>

namespace Qor::GL {

namespace {

// An empty name is treated like a "gl_" one: the queries leave it out of the tables.
bool is_builtin_name(const std::string &name)
{
    return name.empty() || name.starts_with("gl_");
}

// Arrays are reported as "name[0]" and recorded as "name".
std::string strip_array_suffix(std::string name)
{
    // The size check keeps a bare "[0]" from becoming an empty key. The 9 characters of
    // "lights[0]" are cut to the 6 of "lights".
    if (name.size() > 3 && name.ends_with("[0]"))
        name.resize(name.size() - 3);
    return name;
}

// A name buffer for a driver query that reports the longest name with its terminator.
std::vector<char> name_buffer(int max_length)
{
    // A reported length of 0 or less still gives one byte, so the size handed to GL is at least 1.
    return std::vector<char>(static_cast<std::size_t>(std::max(max_length, 0)) + 1);
}

Program::LayoutHash hash_text(const std::string &text)
{
    return hash32(text.data(), static_cast<unsigned>(text.size()));
}

// The default block's locations and a buffer block's offsets are different things, so the
// default block's text is marked: a block of each kind never shares a hash.
Program::LayoutHash layout_hash(const std::vector<const Program::UniformInfo *> &uniforms,
                                bool default_block)
{
    std::string text = default_block ? "default\n" : "";
    // A float lights[3] at location 2 adds "2:lights:1406:3". Strides are not part of the text, so
    // they do not affect the hash.
    for (const Program::UniformInfo *info : uniforms)
        text += format("%d:%s:%x:%d\n", static_cast<unsigned>(info->location), info->name,
                       static_cast<unsigned>(info->type), info->array_size);
    return hash_text(text);
}

bool is_float_matrix(GLenum type)
{
    // The square and the non-square types have separate runs of GL numbers, hence two ranges.
    return (type >= GL_FLOAT_MAT2 && type <= GL_FLOAT_MAT4) ||
           (type >= GL_FLOAT_MAT2x3 && type <= GL_FLOAT_MAT4x3);
}

int block_i(unsigned program, unsigned block, GLenum parameter)
{
    // GL leaves the value alone when it refuses a query, so a failure reads as 0.
    GLint value = 0;
    glGetActiveUniformBlockiv(program, block, parameter, &value);
    return value;
}

// Queries one parameter for those members that pass the filter and stores it with set.
template <typename Filter, typename Set>
void query_members(unsigned program, const std::vector<GLuint> &indices,
                   const std::vector<Program::UniformInfo *> &members, GLenum parameter,
                   Filter filter, Set set)
{
    // indices and members run in parallel. Filtering them together keeps the answer in values[i]
    // paired with chosen[i].
    std::vector<GLuint> chosen_indices;
    std::vector<Program::UniformInfo *> chosen;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (filter(*members[i])) {
            chosen_indices.push_back(indices[i]);
            chosen.push_back(members[i]);
        }
    }
    if (chosen.empty())
        return;
    std::vector<GLint> values(chosen.size());
    glGetActiveUniformsiv(program, static_cast<GLsizei>(chosen.size()), chosen_indices.data(),
                          parameter, values.data());
    for (std::size_t i = 0; i < chosen.size(); ++i)
        set(*chosen[i], values[i]);
}

template <typename Map>
const typename Map::mapped_type &find_info(const Map &map, const std::string &name)
{
    auto i = map.find(name);
    // Lookups of a whole record throw for an unknown name, unlike the location getters, which
    // answer -1.
    if (i == map.end())
        throw key_error(name);
    return i->second;
}

} // namespace

Program::Program()
{
    // The extension is required before the first entry point is called.
    static Require shader_objects(ARB_shader_objects);
    id_ = glCreateProgram();
}

// Delegating to the default constructor means that a throw from a shader or from link() still runs
// the destructor, which frees the program and the shaders owned so far.
Program::Program(const std::string &vertex, const std::string &fragment)
    : Program()
{
    attach_shader_owned(new VertexShader(vertex));
    attach_shader_owned(new FragmentShader(fragment));
    link();
}

Program::~Program()
{
    // Deleting a shader that is still attached is allowed: GL keeps it until the program lets go
    // of it.
    for (Shader *shader : owned_shaders_)
        delete shader;
    glDeleteProgram(id_);
    // Otherwise current() would go on pointing at a destroyed object.
    if (current() == this)
        unbind();
}

void Program::attach_shader(Shader &shader)
{
    // GL reports an error when the same shader is attached twice, so a repeat is ignored.
    if (std::find(shaders_.begin(), shaders_.end(), &shader) != shaders_.end())
        return;
    glAttachShader(id_, shader.get_id());
    shaders_.push_back(&shader);
}

void Program::attach_shader_owned(Shader *shader)
{
    // Ownership is recorded before the attach, so that a throw there does not leak the shader, and
    // just once, so that the destructor deletes it once.
    if (std::find(owned_shaders_.begin(), owned_shaders_.end(), shader) == owned_shaders_.end())
        owned_shaders_.push_back(shader);
    attach_shader(*shader);
}

void Program::detach_shader(Shader &shader)
{
    auto end = std::remove(shaders_.begin(), shaders_.end(), &shader);
    if (end == shaders_.end())
        return;
    // A detached shader that the program owns stays in owned_shaders_ and lives as long as the
    // program.
    shaders_.erase(end, shaders_.end());
    glDetachShader(id_, shader.get_id());
}

void Program::bind_attribute(unsigned index, const std::string &name)
{
    static Require vertex_shader(ARB_vertex_shader);
    glBindAttribLocation(id_, index, name.c_str());
}

void Program::bind_attribute(VertexComponent component, const std::string &name)
{
    bind_attribute(get_attribute_index(component), name);
}

void Program::bind_fragment_data(unsigned index, const std::string &name)
{
    static Require gpu_shader4(EXT_gpu_shader4);
    glBindFragDataLocation(id_, index, name.c_str());
}

void Program::link()
{
    // This comes before the reset below, so a throw from compile() leaves the results of an
    // earlier link in place.
    for (Shader *shader : shaders_) {
        if (!shader->is_compiled())
            shader->compile();
    }
    // linked_ turns true again only after the queries have succeeded, so bind() refuses the
    // program until then.
    linked_ = false;
    clear_tables();
    legacy_vars_ = false;

    glLinkProgram(id_);
    if (get_program_i(id_, GL_LINK_STATUS) == 0)
        throw compile_error(get_info_log());
    try {
        // The queries can throw although the driver has linked, for instance with more blocks than
        // binding points. Half-filled tables are then emptied before the error goes on.
        query_uniforms();
        query_attributes();
    } catch (...) {
        clear_tables();
        throw;
    }
    linked_ = true;
}

void Program::clear_tables()
{
    // Uniforms and blocks hold pointers to each other, so they have to be cleared together.
    uniforms_.clear();
    uniform_blocks_.clear();
    // Attributes that the new link no longer has must not keep their old locations.
    attributes_.clear();
    uniform_layout_hash_ = 0;
}

std::string Program::get_info_log() const
{
    return read_info_log(id_, get_program_i(id_, GL_INFO_LOG_LENGTH), glGetProgramInfoLog);
}

void Program::query_uniforms()
{
    const int count = get_program_i(id_, GL_ACTIVE_UNIFORMS);
    std::vector<char> name = name_buffer(get_program_i(id_, GL_ACTIVE_UNIFORM_MAX_LENGTH));
    // Blocks list their members by the driver's index, so the records are kept by that index too.
    // Entries of skipped built-ins stay null.
    std::vector<UniformInfo *> by_index(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    for (int i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id_, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &size, &type, name.data());
        const std::string reported(name.data(), static_cast<std::size_t>(length));
        if (is_builtin_name(reported)) {
            legacy_vars_ = true;
            continue;
        }
        const std::string key = strip_array_suffix(reported);
        UniformInfo &info = uniforms_[key];
        // The null block marks the uniform as unclaimed; its block and location are filled in by
        // the steps below.
        info = UniformInfo{key, nullptr, -1, static_cast<unsigned>(size), 0, 0, type};
        by_index[static_cast<std::size_t>(i)] = &info;
    }

    // Buffer blocks go first: a uniform that none of them claims belongs to the default block.
    if (ARB_uniform_buffer_object)
        query_uniform_blocks(by_index);

    // Made even when no uniform is left for it, so looking up the empty name succeeds after a
    // link.
    UniformBlockInfo &default_block = uniform_blocks_[std::string()];
    default_block = UniformBlockInfo{};
    for (auto &[key, info] : uniforms_) {
        if (info.block)
            continue;
        // The stripped name is enough for an array: GL gives "lights" the location of "lights[0]".
        info.location = glGetUniformLocation(id_, key.c_str());
        info.block = &default_block;
        default_block.uniforms.push_back(&info);
    }
    // The members were added in map order, by name, so the hash does not depend on the driver's
    // order of indices.
    default_block.layout_hash = layout_hash(default_block.uniforms, true);

    std::string text;
    // Binding points and block hashes go in by order of block name, though the names themselves do
    // not. The default block contributes a line starting with "-1:".
    for (const auto &[key, block] : uniform_blocks_)
        text += format("%d:%x\n", block.bind_point, block.layout_hash);
    uniform_layout_hash_ = hash_text(text);
}

void Program::query_uniform_blocks(const std::vector<UniformInfo *> &by_index)
{
    const int count = get_program_i(id_, GL_ACTIVE_UNIFORM_BLOCKS);
    if (count <= 0)
        return;
    // Every block needs a binding point of its own, so that the probe below ends.
    const int bindings = static_cast<int>(BufferRange::get_max_bindings());
    // Equality still fits: 36 blocks fill 36 points, while a 37th would keep the probe circling.
    if (count > bindings)
        throw std::out_of_range("Program::link");

    // Tracks the points of this program alone; other programs may use the same ones.
    std::set<int> used_points;
    for (unsigned b = 0; b < static_cast<unsigned>(count); ++b) {
        std::vector<char> name = name_buffer(block_i(id_, b, GL_UNIFORM_BLOCK_NAME_LENGTH));
        GLsizei length = 0;
        glGetActiveUniformBlockName(id_, b, static_cast<GLsizei>(name.size()), &length,
                                    name.data());
        const std::string block_name(name.data(), static_cast<std::size_t>(length));
        UniformBlockInfo &block = uniform_blocks_[block_name];
        block = UniformBlockInfo{};
        block.name = block_name;
        block.data_size = static_cast<unsigned>(block_i(id_, b, GL_UNIFORM_BLOCK_DATA_SIZE));

        const int member_count = block_i(id_, b, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS);
        std::vector<GLint> reported(static_cast<std::size_t>(std::max(member_count, 0)));
        if (!reported.empty())
            glGetActiveUniformBlockiv(id_, b, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
                                      reported.data());
        std::vector<GLuint> indices;
        std::vector<UniformInfo *> members;
        for (GLint index : reported) {
            // An index out of range, or one of a skipped built-in, has no record to point to, so
            // the link fails instead of following a null pointer.
            if (index < 0 || static_cast<std::size_t>(index) >= by_index.size() ||
                !by_index[static_cast<std::size_t>(index)])
                throw std::logic_error("Program::link");
            UniformInfo *member = by_index[static_cast<std::size_t>(index)];
            // Claims the uniform, which keeps query_uniforms from putting it into the default
            // block.
            member->block = &block;
            indices.push_back(static_cast<GLuint>(index));
            members.push_back(member);
        }

        auto all = [](const UniformInfo &) { return true; };
        // For these members location holds a byte offset, which is also the key of the sort below.
        query_members(id_, indices, members, GL_UNIFORM_OFFSET, all,
                      [](UniformInfo &info, GLint value) { info.location = value; });
        // Strides are asked for arrays of more than one element; a single float keeps 0, while a
        // std140 vec4 colors[2] gets 16.
        query_members(
            id_, indices, members, GL_UNIFORM_ARRAY_STRIDE,
            [](const UniformInfo &info) { return info.array_size > 1; },
            [](UniformInfo &info, GLint value) { info.array_stride = static_cast<unsigned>(value); });
        query_members(
            id_, indices, members, GL_UNIFORM_MATRIX_STRIDE,
            [](const UniformInfo &info) { return is_float_matrix(info.type); },
            [](UniformInfo &info, GLint value) { info.matrix_stride = static_cast<unsigned>(value); });

        // indices is not sorted along with members, so the queries that pair the two must be done
        // by now.
        std::stable_sort(members.begin(), members.end(),
                         [](const UniformInfo *a, const UniformInfo *b) {
                             return a->location < b->location;
                         });
        block.uniforms.assign(members.begin(), members.end());
        block.layout_hash = layout_hash(block.uniforms, false);

        // Starting from the hash gives equal layouts in different programs the same point unless
        // it is taken. With 36 points a hash of 71 starts at 35; if that is used, (35 + 1) % 36
        // goes on to 0.
        int point = static_cast<int>(block.layout_hash % static_cast<unsigned>(bindings));
        while (used_points.count(point))
            point = (point + 1) % bindings;
        block.bind_point = point;
        // Linking resets the block bindings in GL, so they are set anew after each link.
        glUniformBlockBinding(id_, b, static_cast<GLuint>(point));
        used_points.insert(point);
    }
}

void Program::query_attributes()
{
    // Without vertex shader support there is nothing to ask, and the table stays empty.
    if (!ARB_vertex_shader)
        return;
    const int count = get_program_i(id_, GL_ACTIVE_ATTRIBUTES);
    std::vector<char> name = name_buffer(get_program_i(id_, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH));
    for (int i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(id_, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                          &size, &type, name.data());
        const std::string reported(name.data(), static_cast<std::size_t>(length));
        if (is_builtin_name(reported)) {
            legacy_vars_ = true;
            continue;
        }
        const std::string key = strip_array_suffix(reported);
        AttributeInfo &info = attributes_[key];
        info = AttributeInfo{key, glGetAttribLocation(id_, key.c_str()),
                             static_cast<unsigned>(size), type};
    }
}

const Program::UniformBlockInfo &Program::get_uniform_block_info(const std::string &name) const
{
    return find_info(uniform_blocks_, name);
}

const Program::UniformInfo &Program::get_uniform_info(const std::string &name) const
{
    return find_info(uniforms_, name);
}

const Program::AttributeInfo &Program::get_attribute_info(const std::string &name) const
{
    return find_info(attributes_, name);
}

int Program::get_uniform_location(const std::string &name) const
{
    // Arrays are recorded under their plain names, so a subscript is refused as misuse instead of
    // being reported as unknown.
    if (name.ends_with(']'))
        throw std::invalid_argument("Program::get_uniform_location");
    auto i = uniforms_.find(name);
    // A buffer member's location is a byte offset and must not pass for a glUniform location. A
    // finished link has given each recorded uniform a block, so the pointer can be followed.
    if (i == uniforms_.end() || i->second.block->bind_point >= 0)
        return -1;
    return i->second.location;
}

int Program::get_attribute_location(const std::string &name) const
{
    if (name.ends_with(']'))
        throw std::invalid_argument("Program::get_attribute_location");
    auto i = attributes_.find(name);
    return i == attributes_.end() ? -1 : i->second.location;
}

void Program::bind() const
{
    // Checked before set_current, so a refused bind leaves the current program as it was.
    if (!linked_)
        throw invalid_operation("Program::bind");
    // set_current tells whether the current program changed; binding the same one again makes no
    // GL call.
    if (set_current(this))
        glUseProgram(id_);
}

void Program::unbind()
{
    if (set_current(nullptr))
        glUseProgram(0);
}

namespace {

std::vector<Program::Loader::KeywordAdder> &keyword_adders()
{
    // A local static is made at the first call, so other libraries can register from their own
    // static initialisers whatever the order of these.
    static std::vector<Program::Loader::KeywordAdder> adders;
    return adders;
}

} // namespace

Program::Loader::Loader(Program &program)
    : DataFile::ObjectLoader<Program>(program)
{
    add("attribute", &Loader::attribute);
    add("fragment_shader", &Loader::fragment_shader);
    add("geometry_shader", &Loader::geometry_shader);
    add("vertex_shader", &Loader::vertex_shader);
    for (KeywordAdder adder : keyword_adders())
        adder(*this);
}

void Program::Loader::register_keywords(KeywordAdder adder)
{
    keyword_adders().push_back(adder);
}

void Program::Loader::finish()
{
    try {
        // No statement of the file stands for the link, so its compile_error is rethrown with the
        // position of the file's end. Other exceptions pass through as they are.
        obj->link();
    } catch (const compile_error &error) {
        throw error_at_end(error);
    }
}

void Program::Loader::attribute(unsigned index, const std::string &name)
{
    obj->bind_attribute(index, name);
}

void Program::Loader::vertex_shader(const std::string &source)
{
    // The constructor compiles the source, so a bad shader fails at its own statement and not at
    // the link.
    obj->attach_shader_owned(new VertexShader(source));
}

void Program::Loader::geometry_shader(const std::string &source)
{
    obj->attach_shader_owned(new GeometryShader(source));
}

void Program::Loader::fragment_shader(const std::string &source)
{
    obj->attach_shader_owned(new FragmentShader(source));
}

} // namespace Qor::GL
