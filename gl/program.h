#ifndef QOR_GL_PROGRAM_H_
#define QOR_GL_PROGRAM_H_

#include "core/noncopyable.h"
#include "datafile/objectloader.h"
#include "gl/bindable.h"
#include "gl/vertexcomponent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {

class Shader;
struct StandardFeatures;

// A GL program object. After a successful link it records the active uniforms, uniform blocks
// and vertex attributes that the driver reports, with layout hashes that are equal for equal
// layouts.
class Program : public Bindable<Program>, private NonCopyable {
public:
    using LayoutHash = std::uint32_t;

    struct UniformBlockInfo;

    struct UniformInfo {
        std::string name;          // without a trailing "[0]"
        const UniformBlockInfo *block = nullptr;
        int location = -1;         // the byte offset for a member of a buffer-backed block
        unsigned array_size = 0;
        unsigned array_stride = 0;
        unsigned matrix_stride = 0;
        GLenum type = 0;
    };

    struct UniformBlockInfo {
        std::string name;          // empty for the default block
        unsigned data_size = 0;
        int bind_point = -1;       // -1 for the default block
        std::vector<const UniformInfo *> uniforms; // by offset; the default block by name
        LayoutHash layout_hash = 0;
    };

    struct AttributeInfo {
        std::string name;
        int location = -1;
        unsigned array_size = 0;
        GLenum type = 0;
    };

    using UniformMap = std::map<std::string, UniformInfo>;
    using UniformBlockMap = std::map<std::string, UniformBlockInfo>;
    using AttributeMap = std::map<std::string, AttributeInfo>;

    // Program data files: shader sources and attribute locations; links when finished.
    class Loader : public DataFile::ObjectLoader<Program> {
    public:
        // Adds keywords to a loader: libraries above this one add theirs so (the shader
        // language library adds "standard").
        using KeywordAdder = void (*)(Loader &loader);

        explicit Loader(Program &program);

        // Every loader made afterwards gets the keywords in its constructor.
        static void register_keywords(KeywordAdder adder);

    protected:
        void finish() override;

    private:
        void attribute(unsigned index, const std::string &name);
        void vertex_shader(const std::string &source);
        void geometry_shader(const std::string &source);
        void fragment_shader(const std::string &source);
    };

    Program();
    // Compiles both sources at once and links.
    Program(const std::string &vertex, const std::string &fragment);
    // A program from shader dialect text or a built-in module's name; defined by the shader
    // compiler library (gl/shaderlang), which a user of it links.
    explicit Program(const std::string &text);
    // Standard shaders for a set of features, linked; defined by the shader language library's
    // program builder.
    explicit Program(const StandardFeatures &features);
    ~Program();

    void attach_shader(Shader &shader);
    // The program deletes the shader when it is destroyed.
    void attach_shader_owned(Shader *shader);
    void detach_shader(Shader &shader);
    const std::vector<Shader *> &get_shaders() const { return shaders_; }

    // Take effect at the next link.
    void bind_attribute(unsigned index, const std::string &name);
    // The location of the component's semantic (a generic attribute's own number).
    void bind_attribute(VertexComponent component, const std::string &name);
    void bind_fragment_data(unsigned index, const std::string &name);

    // Compiles the shaders not compiled yet and links; compile_error with the driver's log on
    // failure, which leaves the program unlinked.
    void link();
    bool is_linked() const { return linked_; }
    unsigned get_id() const { return id_; }
    std::string get_info_log() const;

    const UniformBlockMap &get_uniform_blocks() const { return uniform_blocks_; }
    const UniformMap &get_uniforms() const { return uniforms_; }
    const AttributeMap &get_attributes() const { return attributes_; }
    const UniformBlockInfo &get_uniform_block_info(const std::string &name) const;
    const UniformInfo &get_uniform_info(const std::string &name) const;
    const AttributeInfo &get_attribute_info(const std::string &name) const;
    // -1 for an unknown name and for a member of a buffer-backed block.
    int get_uniform_location(const std::string &name) const;
    int get_attribute_location(const std::string &name) const;
    LayoutHash get_uniform_layout_hash() const { return uniform_layout_hash_; }
    // Whether the last link found built-in ("gl_") uniforms or attributes.
    bool uses_legacy_variables() const { return legacy_vars_; }

    void bind() const;
    static void unbind();

private:
    void query_uniforms();
    void query_uniform_blocks(const std::vector<UniformInfo *> &by_index);
    void query_attributes();
    void clear_tables();

    unsigned id_ = 0;
    std::vector<Shader *> shaders_;
    std::vector<Shader *> owned_shaders_;
    bool linked_ = false;
    UniformBlockMap uniform_blocks_;
    UniformMap uniforms_;
    LayoutHash uniform_layout_hash_ = 0;
    AttributeMap attributes_;
    bool legacy_vars_ = false;
};

} // namespace Qor::GL

#endif
