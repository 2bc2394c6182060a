#ifndef QOR_GL_PROGRAMDATA_H_
#define QOR_GL_PROGRAMDATA_H_

#include "datafile/loader.h"
#include "datafile/objectloader.h"
#include "gl/datatype.h"
#include "gl/program.h"
#include "linal/matrix.h"
#include "linal/vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {

class Buffer;
struct Color;
class Matrix;
class Uniform;
class UniformBlock;

// Named uniform values, uploaded into whatever program is current. Values that the program
// reads from a uniform buffer block go through one shared buffer, the others to uniform
// locations; only blocks whose values changed are written again.
class ProgramData {
public:
    // Uniform statements of data files.
    class Loader : public DataFile::ObjectLoader<ProgramData> {
    public:
        explicit Loader(ProgramData &data);

    private:
        void uniform1i(const std::string &name, int v);
        void uniform1f(const std::string &name, float v);
        void uniform2i(const std::string &name, int v0, int v1);
        void uniform2f(const std::string &name, float v0, float v1);
        void uniform3i(const std::string &name, int v0, int v1, int v2);
        void uniform3f(const std::string &name, float v0, float v1, float v2);
        void uniform4i(const std::string &name, int v0, int v1, int v2, int v3);
        void uniform4f(const std::string &name, float v0, float v1, float v2, float v3);
        void uniform1i_array(const std::string &name);
        void uniform1f_array(const std::string &name);
        void uniform2f_array(const std::string &name);
        void uniform3f_array(const std::string &name);
        void uniform4f_array(const std::string &name);
        void uniform_array_any(const std::string &name);
        // Loads the elements from the statement's sub-statements.
        void uniform_array(const std::string &name, DataType type, unsigned element_size);
    };

    // The element statements of one array value, all of one type and size.
    class ArrayLoader : public DataFile::Loader {
    public:
        // type 0 and size 0 take them from the first element.
        ArrayLoader(DataType type, unsigned element_size);

        DataType get_type() const { return type_; }
        unsigned get_element_size() const { return element_size_; }
        const std::vector<char> &get_data() const { return data_; }

    private:
        void uniform1i(int v);
        void uniform1f(float v);
        void uniform2f(float v0, float v1);
        void uniform3f(float v0, float v1, float v2);
        void uniform4f(float v0, float v1, float v2, float v3);
        // std::logic_error "heterogeneous array contents" when type or size differ from the
        // array's.
        void append(DataType type, unsigned size, const void *values);

        DataType type_;
        unsigned element_size_;
        std::vector<char> data_;
    };

    explicit ProgramData(const Program *program = nullptr);
    // Copies and assignments are untied, with cloned values and empty caches.
    ProgramData(const ProgramData &other);
    ProgramData &operator=(const ProgramData &other);
    ~ProgramData();

    // Takes ownership of value, also when it throws: std::invalid_argument
    // "ProgramData::uniform" for a name ending in ']' without a tied program, the program's
    // key_error for a name that the tied program does not have.
    void uniform(const std::string &name, Uniform *value);
    void uniform(const std::string &name, const Uniform &value);
    void uniform(const std::string &name, int v);
    void uniform(const std::string &name, float v);
    void uniform(const std::string &name, int v0, int v1);
    void uniform(const std::string &name, float v0, float v1);
    void uniform(const std::string &name, int v0, int v1, int v2);
    void uniform(const std::string &name, float v0, float v1, float v2);
    void uniform(const std::string &name, const LinAl::Vector<float, 3> &v);
    void uniform(const std::string &name, int v0, int v1, int v2, int v3);
    void uniform(const std::string &name, float v0, float v1, float v2, float v3);
    void uniform(const std::string &name, const LinAl::Vector<float, 4> &v);
    void uniform(const std::string &name, const Color &c);
    void uniform(const std::string &name, const LinAl::Matrix<float, 2, 2> &m);
    void uniform(const std::string &name, const LinAl::Matrix<float, 3, 3> &m);
    void uniform(const std::string &name, const Matrix &m);
    void uniform2(const std::string &name, const int *v);
    void uniform2(const std::string &name, const float *v);
    void uniform3(const std::string &name, const int *v);
    void uniform3(const std::string &name, const float *v);
    void uniform4(const std::string &name, const int *v);
    void uniform4(const std::string &name, const float *v);
    // Column-major.
    void uniform_matrix2(const std::string &name, const float *v);
    void uniform_matrix3(const std::string &name, const float *v);
    void uniform_matrix4(const std::string &name, const float *v);
    void uniform1_array(const std::string &name, unsigned n, const int *v);
    void uniform1_array(const std::string &name, unsigned n, const float *v);
    void uniform2_array(const std::string &name, unsigned n, const int *v);
    void uniform2_array(const std::string &name, unsigned n, const float *v);
    void uniform3_array(const std::string &name, unsigned n, const int *v);
    void uniform3_array(const std::string &name, unsigned n, const float *v);
    void uniform4_array(const std::string &name, unsigned n, const int *v);
    void uniform4_array(const std::string &name, unsigned n, const float *v);
    void uniform_matrix2_array(const std::string &name, unsigned n, const float *v);
    void uniform_matrix3_array(const std::string &name, unsigned n, const float *v);
    void uniform_matrix4_array(const std::string &name, unsigned n, const float *v);

    // An unknown name is ignored.
    void remove_uniform(const std::string &name);

    // Sorted.
    std::vector<std::string> get_uniform_names() const;
    // key_error for a name not stored.
    const Uniform &get_uniform(const std::string &name) const;

    // Uploads to the current program; invalid_operation "ProgramData::apply" without one.
    void apply() const;

private:
    // Bit s stands for slot s; slots from 32 on have no bit of their own.
    using Mask = std::uint32_t;
    static constexpr Mask ALL = 0xFFFFFFFF;

    // One per block layout.
    struct SharedBlock {
        Mask used;
        Mask dirty; // ALL: recompute `used` first
        std::unique_ptr<UniformBlock> block;
    };

    struct ProgramBlock {
        int bind_point;
        UniformBlock *block; // null when no stored value belongs to the block
        SharedBlock *shared;
    };

    // What apply sends, in order: a value of a default block at its location, or a
    // buffer-backed block at its binding point.
    struct Upload {
        int index;
        const Uniform *value;
        UniformBlock *block; // when value is null
    };

    // One per program layout.
    struct ProgramUniforms {
        std::vector<ProgramBlock> bindings;
        Mask used = ALL;
        Mask dirty = ALL; // ALL: rebuild `bindings`
    };

    void store(const std::string &name, std::unique_ptr<Uniform> value);
    void clear_caches();
    SharedBlock *get_block(const Program::UniformBlockInfo &block) const;
    Mask compute_use_mask(const Program::UniformBlockInfo &block) const;
    void propagate_changes(Mask used) const;
    void rebuild(const Program &program, ProgramUniforms &record) const;
    void update(const Program &program, ProgramUniforms &record) const;
    // Brings the caches up to date for the program's layout and lists its uploads.
    void prepare_uploads(const Program &program) const;
    void add_upload(const Upload &upload) const;
    static void send(const Upload &upload);

    // What an apply with nothing changed reads, together and first.
    mutable Mask changes_ = 0;
    // The bindings of the last program layout applied, flattened: while no value changes,
    // applying with that layout again sends the same. A short list lives in the object itself,
    // which spares most data a pointer to follow; a longer one lies whole in more_uploads_.
    mutable Program::LayoutHash uploads_layout_ = 0;
    mutable bool uploads_valid_ = false;
    mutable unsigned upload_count_ = 0;
    static constexpr unsigned first_upload_count = 2;
    mutable std::array<Upload, first_upload_count> first_uploads_{};
    mutable std::vector<Upload> more_uploads_;

    const Program *tied_program_ = nullptr;
    std::map<std::string, unsigned> uniform_slots_;
    // Declared so that the blocks go before the buffer they live in.
    mutable std::unique_ptr<Buffer> buffer_;
    mutable std::map<Program::LayoutHash, SharedBlock> blocks_;
    mutable std::map<Program::LayoutHash, ProgramUniforms> programs_;
    mutable UniformBlock *last_buffer_block_ = nullptr;
    std::vector<std::unique_ptr<Uniform>> uniforms_;
};

} // namespace Qor::GL

#endif
