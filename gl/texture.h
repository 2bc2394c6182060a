#ifndef QOR_GL_TEXTURE_H_
#define QOR_GL_TEXTURE_H_

#include "datafile/collectionobjectloader.h"
#include "gl/pixelformat.h"
#include "gl/predicate.h"
#include "gl/resource.h"
#include "gl/texturefilter.h"
#include "gl/texturewrap.h"

#include <cstdint>
#include <string>

namespace Qor::DataFile {
class Collection;
}

namespace Qor::Graphics {
class Image;
}

namespace Qor::GL {

class Resources;

// The base of every texture kind: owns the GL texture and its sampling parameters, binds it to
// texture units and applies parameter changes lazily where it is bound nowhere.
class Texture : public Resource {
public:
    enum ParameterMask : std::uint32_t {
        MIN_FILTER = 0x001,
        MAG_FILTER = 0x002,
        WRAP_S = 0x004,
        WRAP_T = 0x008,
        WRAP_R = 0x010,
        GENERATE_MIPMAP = 0x020,
        COMPARE = 0x040,
        COMPARE_FUNC = 0x080,
        MAX_ANISOTROPY = 0x100,
        FORMAT_SWIZZLE = 0x200,
        MIPMAP_LEVELS = 0x400,
        ALL_PARAMETERS = 0x7FF,
    };

    // The component swizzle that emulates a luminance format with red (and green) channels.
    enum FormatSwizzle : std::uint8_t {
        NO_SWIZZLE,
        R_TO_LUMINANCE,
        RG_TO_LUMINANCE_ALPHA,
    };

    enum MipmapGeneration : std::uint8_t {
        NO_AUTO_MIPMAP,
        GENERATE_ON_UPLOAD, // the texture kinds generate the chain after each level-0 upload
        GENERATE_PARAMETER, // GL regenerates the chain itself
    };

    // The keywords that all texture kinds share.
    class Loader : public DataFile::CollectionObjectLoader<Texture> {
    public:
        explicit Loader(Texture &texture);
        // Only this form can open "external_image" items and uses the collection's sRGB setting.
        Loader(Texture &texture, DataFile::Collection &collection);

    protected:
        bool get_srgb() const { return srgb_; }

    private:
        void add_keywords();
        void external_image(const std::string &name);
        void image_data(const std::string &bytes);
        void filter(TextureFilter filter);
        void generate_mipmap(bool generate);
        void mag_filter(TextureFilter filter);
        void max_anisotropy(float anisotropy);
        void min_filter(TextureFilter filter);
        void mipmap_levels(unsigned levels);
        void wrap(TextureWrap wrap);
        void wrap_r(TextureWrap wrap);
        void wrap_s(TextureWrap wrap);
        void wrap_t(TextureWrap wrap);

        bool srgb_ = false;
    };

    // Unbinds the texture from every unit, then deletes it.
    ~Texture() override;

    void set_min_filter(TextureFilter filter);
    void set_mag_filter(TextureFilter filter);
    // The minification filter; magnification NEAREST for NEAREST, else LINEAR.
    void set_filter(TextureFilter filter);
    void set_wrap_s(TextureWrap wrap);
    void set_wrap_t(TextureWrap wrap);
    void set_wrap_r(TextureWrap wrap);
    // S and T, and R where GL has 3D textures.
    void set_wrap(TextureWrap wrap);
    // The levels that sampling and storage made from images use; 0 for the full chain. Only
    // the low 8 bits are kept.
    void set_mipmap_levels(unsigned levels);
    // invalid_argument below 1.
    void set_max_anisotropy(float anisotropy);
    void set_generate_mipmap(bool generate);
    static bool can_generate_mipmap();
    void set_compare_enabled(bool compare);
    void set_compare_func(Predicate func);
    void generate_mipmap();

    TextureFilter get_min_filter() const { return min_filter_; }
    TextureFilter get_mag_filter() const { return mag_filter_; }
    TextureWrap get_wrap_s() const { return wrap_s_; }
    TextureWrap get_wrap_t() const { return wrap_t_; }
    TextureWrap get_wrap_r() const { return wrap_r_; }
    unsigned get_mipmap_levels() const { return mipmap_levels_; }
    float get_max_anisotropy() const { return max_anisotropy_; }
    MipmapGeneration get_generate_mipmap() const { return auto_gen_mipmap_; }
    bool is_compare_enabled() const { return compare_; }
    Predicate get_compare_func() const { return cmp_func_; }
    FormatSwizzle get_swizzle() const { return swizzle_; }
    // The parameters waiting for the texture to be bound or created.
    std::uint32_t get_dirty_parameters() const { return dirty_params_; }

    // Binds the texture to a unit; legacy enables fixed-function texturing of its target there.
    // A managed texture without data asks its manager to load it, else the unit is emptied.
    void bind_to(unsigned unit, bool legacy = false) const;
    static void unbind_from(unsigned unit);
    static const Texture *get_bound(unsigned unit);

    unsigned get_id() const { return id_; }
    unsigned get_target() const { return target_; }
    PixelFormat get_format() const { return format_; }

    std::uint64_t get_data_size() const override { return 0; }
    virtual void load_image(const std::string &file, bool srgb);
    virtual void image(const Graphics::Image &image, bool srgb) = 0;

    // The sRGB setting of a GL resource collection; false without one. The collection lies
    // later in the stack and registers how the setting is read.
    using SrgbQuery = bool (*)(const Resources &);
    static void set_srgb_query(SrgbQuery query);
    static bool get_srgb_conversion(const Resources *resources);

protected:
    // Binds a texture on unit 0 and makes that unit active for uploads without direct state
    // access, then puts back what unit 0 held, with its enable flag.
    class UnitZeroBinding {
    public:
        explicit UnitZeroBinding(const Texture &texture);
        ~UnitZeroBinding();
        UnitZeroBinding(const UnitZeroBinding &) = delete;
        UnitZeroBinding &operator=(const UnitZeroBinding &) = delete;

    private:
        const Texture &texture_;
        const Texture *previous_;
        bool previous_enabled_;
    };

    // Without a manager the GL texture is created at once; a managed one waits for its load.
    explicit Texture(unsigned target, ResourceManager *manager = nullptr);

    // Creates the GL texture and applies the parameters set meanwhile.
    void create_object();
    // Deletes the GL texture after unbinding it everywhere; every parameter is written again
    // when it exists anew.
    void delete_object();
    // std::invalid_argument(operation), before anything changes, for a format no texture
    // stores: an order of client data (BGR, BGRA), or one without the sized form the context
    // needs.
    void set_internal_format(PixelFormat format, const char *operation);
    // The client format of uploaded data: luminance data go as red (and green) into a
    // swizzled storage.
    PixelFormat get_upload_format(PixelFormat format) const;
    void update_parameter(std::uint32_t mask) const;
    void set_parameter_i(unsigned name, int value) const;
    void set_parameter_f(unsigned name, float value) const;
    static bool is_legacy_target(unsigned target);
    // The bits of levels 0 to levels - 1.
    static std::uint32_t level_mask(unsigned levels);
    // A size limit of GL (GL_MAX_TEXTURE_SIZE and its kin), queried once per name.
    static unsigned get_size_limit(unsigned name);

private:
    void apply_parameters(std::uint32_t mask) const;

    unsigned id_ = 0;
    unsigned target_;
    PixelFormat format_ = RGB;
    FormatSwizzle swizzle_ = NO_SWIZZLE;
    TextureFilter min_filter_ = NEAREST_MIPMAP_LINEAR;
    TextureFilter mag_filter_ = LINEAR;
    float max_anisotropy_ = 1.0f;
    TextureWrap wrap_s_ = REPEAT;
    TextureWrap wrap_t_ = REPEAT;
    TextureWrap wrap_r_ = REPEAT;
    std::uint8_t mipmap_levels_ = 0;
    MipmapGeneration auto_gen_mipmap_ = NO_AUTO_MIPMAP;
    bool compare_ = false;
    Predicate cmp_func_ = LEQUAL;
    mutable std::uint32_t dirty_params_ = 0;
};

} // namespace Qor::GL

#endif
