/*
 * Keeps a GL texture object and its parameters in step with fields on the CPU side. Setters store
 * the value and call update_parameter, which writes it at once if the object can be reached and
 * otherwise marks it in dirty_params_ for a later bind or creation. Binding goes through TexUnit,
 * whose record of each unit's texture and enable flag decides which GL calls are needed, so binds
 * made behind its back would make that record wrong. With direct state access objects are
 * addressed by id; without it they must be on the active unit. The loader turns data-file keywords
 * into setter calls.
 */
#include "gl/texture.h"

#include "datafile/collection.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_shadow.h"
#include "gl/extensions/arb_texture_rg.h"
#include "gl/extensions/arb_texture_swizzle.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"
#include "gl/extensions/ext_texture_srgb_r8.h"
#include "gl/extensions/ext_texture_srgb_rg8.h"
#include "gl/extensions/oes_required_internalformat.h"
#include "gl/extensions/require.h"
#include "gl/extensions/sgis_generate_mipmap.h"
#include "gl/extensions/utils.h"
#include "gl/loadimage.h"
#include "gl/resourcemanager.h"
#include "gl/texunit.h"
#include "graphics/image.h"
#include "io/seekable.h"

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

namespace {

// Null until set_srgb_query installs a function; get_srgb_conversion then answers false.
std::atomic<Texture::SrgbQuery> srgb_query{nullptr};

// The parameters this GL knows; the others are kept but never written.
std::uint32_t supported_parameters()
{
    std::uint32_t mask = Texture::ALL_PARAMETERS;
    if (!EXT_texture3D)
        mask &= ~Texture::WRAP_R;
    if (!SGIS_generate_mipmap)
        mask &= ~Texture::GENERATE_MIPMAP;
    if (!ARB_shadow)
        mask &= ~(Texture::COMPARE | Texture::COMPARE_FUNC);
    if (!EXT_texture_filter_anisotropic)
        mask &= ~Texture::MAX_ANISOTROPY;
    if (!ARB_texture_swizzle)
        mask &= ~Texture::FORMAT_SWIZZLE;
    return mask;
}

} // namespace

// ---- loader ----

Texture::Loader::Loader(Texture &texture)
    : CollectionObjectLoader<Texture>(texture)
{
    add_keywords();
}

// The sRGB choice is made once here, before a keyword is read, and serves both external_image and
// image_data.
Texture::Loader::Loader(Texture &texture, DataFile::Collection &collection)
    : CollectionObjectLoader<Texture>(texture, collection)
    , srgb_(get_srgb_conversion(ResourceManager::as_resources(&collection)))
{
    add_keywords();
}

void Texture::Loader::add_keywords()
{
    add("external_image", &Loader::external_image);
    add("filter", &Loader::filter);
    add("generate_mipmap", &Loader::generate_mipmap);
    add("image_data", &Loader::image_data);
    add("mag_filter", &Loader::mag_filter);
    add("max_anisotropy", &Loader::max_anisotropy);
    add("min_filter", &Loader::min_filter);
    add("mipmap_levels", &Loader::mipmap_levels);
    add("wrap", &Loader::wrap);
    add("wrap_r", &Loader::wrap_r);
    add("wrap_s", &Loader::wrap_s);
    add("wrap_t", &Loader::wrap_t);
}

void Texture::Loader::external_image(const std::string &name)
{
    obj->image(load_collection_image(get_collection(), name), srgb_);
}

void Texture::Loader::image_data(const std::string &bytes)
{
    obj->image(decode_image(bytes), srgb_);
}

void Texture::Loader::filter(TextureFilter f)
{
    obj->set_filter(f);
}

void Texture::Loader::generate_mipmap(bool generate)
{
    obj->set_generate_mipmap(generate);
}

void Texture::Loader::mag_filter(TextureFilter f)
{
    obj->set_mag_filter(f);
}

void Texture::Loader::max_anisotropy(float anisotropy)
{
    obj->set_max_anisotropy(anisotropy);
}

void Texture::Loader::min_filter(TextureFilter f)
{
    obj->set_min_filter(f);
}

void Texture::Loader::mipmap_levels(unsigned levels)
{
    obj->set_mipmap_levels(levels);
}

void Texture::Loader::wrap(TextureWrap w)
{
    obj->set_wrap(w);
}

void Texture::Loader::wrap_r(TextureWrap w)
{
    obj->set_wrap_r(w);
}

void Texture::Loader::wrap_s(TextureWrap w)
{
    obj->set_wrap_s(w);
}

void Texture::Loader::wrap_t(TextureWrap w)
{
    obj->set_wrap_t(w);
}

// ---- scoped binding ----

Texture::UnitZeroBinding::UnitZeroBinding(const Texture &texture)
    : texture_(texture)
{
    TexUnit &unit = TexUnit::get_unit(0);
    previous_ = unit.get_texture();
    previous_enabled_ = unit.is_enabled();
    // Keeping the unit's enable flag spares needless enabling and disabling.
    texture.bind_to(0, previous_enabled_);
    // The texture may have been there already while another unit was active.
    TexUnit::get_unit(0).bind();
}

// Puts back the earlier texture with its enable flag, so that texture must outlive this scope. The
// active unit is not restored.
Texture::UnitZeroBinding::~UnitZeroBinding()
{
    if (previous_ == &texture_)
        return;
    if (previous_)
        previous_->bind_to(0, previous_enabled_);
    else
        unbind_from(0);
}

// ---- texture ----

Texture::Texture(unsigned target, ResourceManager *manager)
    : target_(target)
{
    // A managed texture gets no create_object call here; bind_to asks the manager through
    // resource_used while the id is still 0.
    if (manager)
        set_manager(manager);
    else
        create_object();
}

Texture::~Texture()
{
    delete_object();
}

void Texture::create_object()
{
    if (id_)
        return;
    GLuint id = 0;
    // glGenTextures only reserves a name, and the object comes into being at its first bind.
    // Direct state access calls need an existing object, which glCreateTextures makes.
    if (ARB_direct_state_access)
        glCreateTextures(target_, 1, &id);
    else
        glGenTextures(1, &id);
    id_ = id;
    // Without direct state access the parameters wait for the first bind as before.
    if (dirty_params_ && ARB_direct_state_access) {
        // The id is set by now, so update_parameter writes these values instead of deferring them
        // again.
        const std::uint32_t dirty = dirty_params_;
        dirty_params_ = 0;
        update_parameter(dirty);
    }
}

void Texture::delete_object()
{
    // A texture may sit on several units. Each is cleared while the object still exists, so that
    // no unit record points at a texture without one.
    while (TexUnit *unit = TexUnit::find_unit(*this))
        unbind_from(unit->get_index());
    if (id_) {
        const GLuint id = id_;
        glDeleteTextures(1, &id);
    }
    id_ = 0;
    // A new object starts with GL's defaults, so a later create_object must send the kept values
    // again.
    dirty_params_ = ALL_PARAMETERS;
}

void Texture::set_min_filter(TextureFilter filter)
{
    min_filter_ = filter;
    update_parameter(MIN_FILTER);
}

void Texture::set_mag_filter(TextureFilter filter)
{
    mag_filter_ = filter;
    update_parameter(MAG_FILTER);
}

void Texture::set_filter(TextureFilter filter)
{
    set_min_filter(filter);
    // GL takes only NEAREST or LINEAR for magnification, so a mipmapped filter becomes LINEAR
    // here.
    set_mag_filter(filter == NEAREST ? NEAREST : LINEAR);
}

void Texture::set_wrap_s(TextureWrap wrap)
{
    wrap_s_ = wrap;
    update_parameter(WRAP_S);
}

void Texture::set_wrap_t(TextureWrap wrap)
{
    wrap_t_ = wrap;
    update_parameter(WRAP_T);
}

void Texture::set_wrap_r(TextureWrap wrap)
{
    static Require texture3d(EXT_texture3D);
    wrap_r_ = wrap;
    update_parameter(WRAP_R);
}

void Texture::set_wrap(TextureWrap wrap)
{
    set_wrap_s(wrap);
    set_wrap_t(wrap);
    // set_wrap_r requires EXT_texture3D, so it is called only where that is present.
    if (EXT_texture3D)
        set_wrap_r(wrap);
}

// Takes a count, not the highest level, and 0 means no limit. The count is kept in one byte, so it
// must not exceed 255.
void Texture::set_mipmap_levels(unsigned levels)
{
    mipmap_levels_ = static_cast<std::uint8_t>(levels);
    update_parameter(MIPMAP_LEVELS);
}

void Texture::set_max_anisotropy(float anisotropy)
{
    // Written as a negation so that NaN is refused along with values below 1.
    if (!(anisotropy >= 1.0f))
        throw std::invalid_argument("Texture::set_max_anisotropy");
    // A value of 1 means no anisotropy and needs no extension.
    if (anisotropy > 1.0f) {
        static Require anisotropic(EXT_texture_filter_anisotropic);
    }
    max_anisotropy_ = anisotropy;
    if (EXT_texture_filter_anisotropic)
        update_parameter(MAX_ANISOTROPY);
}

// With framebuffer objects the choice is only recorded as a mode and no GL parameter is written.
// Without them GL does the work through GENERATE_MIPMAP. Switching it off is allowed even where
// neither extension exists.
void Texture::set_generate_mipmap(bool generate)
{
    if (EXT_framebuffer_object) {
        auto_gen_mipmap_ = generate ? GENERATE_ON_UPLOAD : NO_AUTO_MIPMAP;
        return;
    }
    if (generate) {
        static Require generate_mipmap(SGIS_generate_mipmap);
    }
    auto_gen_mipmap_ = generate ? GENERATE_PARAMETER : NO_AUTO_MIPMAP;
    update_parameter(GENERATE_MIPMAP);
}

bool Texture::can_generate_mipmap()
{
    return EXT_framebuffer_object || SGIS_generate_mipmap;
}

// Only switching comparison on needs ARB_shadow; without it update_parameter drops the bit.
void Texture::set_compare_enabled(bool compare)
{
    if (compare) {
        static Require shadow(ARB_shadow);
    }
    compare_ = compare;
    update_parameter(COMPARE);
}

void Texture::set_compare_func(Predicate func)
{
    static Require shadow(ARB_shadow);
    cmp_func_ = func;
    update_parameter(COMPARE_FUNC);
}

// The direct path uses id_ as it is and does not ask the manager for an object, so one must exist
// by then. The other path needs the texture on the active unit, which UnitZeroBinding arranges and
// then undoes.
void Texture::generate_mipmap()
{
    static Require framebuffer_object(EXT_framebuffer_object);
    if (ARB_direct_state_access) {
        glGenerateTextureMipmap(id_);
        return;
    }
    UnitZeroBinding binding(*this);
    glGenerateMipmap(target_);
}

// Puts the texture on a unit, first giving a manager the chance to create the object. If there is
// still none, the unit is emptied, so that drawing does not go on with the texture bound before.
// The enable flag matters for fixed-function use and is dropped for targets that have none. Values
// that were deferred are written last, once the texture is bound.
void Texture::bind_to(unsigned unit, bool legacy) const
{
    ResourceManager *manager = get_manager();
    if (!id_) {
        if (manager)
            manager->resource_used(*this);
        if (!id_) {
            unbind_from(unit);
            return;
        }
    }

    const bool enable = legacy && is_legacy_target(target_);
    TexUnit &u = TexUnit::get_unit(unit);
    // Read before set_texture replaces them; the enable and disable decisions below need the old
    // state.
    const Texture *previous = u.get_texture();
    const bool previous_enabled = u.is_enabled();
    if (!u.set_texture(this, enable))
        return;
    if (manager)
        manager->resource_used(*this);

    // glBindTextureUnit changes neither the active unit nor any enable flag, so it serves only
    // when there is nothing to enable or disable.
    if (ARB_direct_state_access && !previous_enabled && !(u.is_legacy() && enable)) {
        glBindTextureUnit(unit, id_);
    } else {
        u.bind();
        if (u.is_legacy()) {
            // Going from an enabled 2D texture to an enabled 3D one disables GL_TEXTURE_2D and
            // enables GL_TEXTURE_3D; from one enabled 2D texture to another, neither call is made.
            const bool same_target = previous && previous->target_ == target_;
            if (previous && previous_enabled && (!same_target || !enable))
                glDisable(previous->target_);
            if (enable && (!previous || !same_target || !previous_enabled))
                glEnable(target_);
        }
        glBindTexture(target_, id_);
    }

    if (dirty_params_) {
        // Cleared first, because update_parameter may set bits again for values it has to defer.
        const std::uint32_t dirty = dirty_params_;
        dirty_params_ = 0;
        update_parameter(dirty);
    }
}

void Texture::unbind_from(unsigned unit)
{
    TexUnit &u = TexUnit::get_unit(unit);
    const Texture *previous = u.get_texture();
    // A unit is only ever enabled with a texture on it.
    if (!previous)
        return;
    const bool previous_enabled = u.is_enabled();
    if (!u.set_texture(nullptr, true))
        return;
    // Binding 0 this way clears all targets of the unit, whereas the path below clears only the
    // previous texture's target.
    if (ARB_direct_state_access && !previous_enabled) {
        glBindTextureUnit(unit, 0);
        return;
    }
    u.bind();
    glBindTexture(previous->target_, 0);
    if (previous_enabled)
        glDisable(previous->target_);
}

const Texture *Texture::get_bound(unsigned unit)
{
    return TexUnit::get_unit(unit).get_texture();
}

void Texture::load_image(const std::string &file, bool srgb)
{
    Graphics::Image img;
    img.load_file(file);
    image(img, srgb);
}

void Texture::set_srgb_query(SrgbQuery query)
{
    srgb_query.store(query);
}

bool Texture::get_srgb_conversion(const Resources *resources)
{
    SrgbQuery query = srgb_query.load();
    return resources && query && query(*resources);
}

void Texture::set_internal_format(PixelFormat format, const char *operation)
{
    // BGR and BGRA describe the order of uploaded pixels; GL has no such internal formats. The
    // error carries the name of the caller's operation.
    if (format == BGR || format == BGRA)
        throw std::invalid_argument(operation);
    // A component size of 0 marks an unsized format, which is replaced by its default sized one
    // here.
    if (get_component_size(format) == 0 && OES_required_internalformat) {
        try {
            format = get_default_sized_pixelformat(format);
        } catch (const std::invalid_argument &) {
            throw std::invalid_argument(operation);
        }
    }

    FormatSwizzle swizzle = NO_SWIZZLE;
    if (ARB_texture_rg && ARB_texture_swizzle) {
        // sRGB grey keeps its decoding where GL has sRGB red formats; elsewhere it is stored
        // linear, as there is no other swizzled form of it.
        if (format == LUMINANCE8 || format == SLUMINANCE8) {
            format = format == SLUMINANCE8 && EXT_texture_sRGB_R8 ? SR8 : R8;
            swizzle = R_TO_LUMINANCE;
        } else if (format == LUMINANCE8_ALPHA8 || format == SLUMINANCE8_ALPHA8) {
            format = format == SLUMINANCE8_ALPHA8 && EXT_texture_sRGB_RG8 ? SRG8 : RG8;
            swizzle = RG_TO_LUMINANCE_ALPHA;
        }
    }
    // Checked before anything is stored, so if this throws, the old format and swizzle stay.
    require_pixelformat(format);
    format_ = format;
    // Also runs when a swizzle is given up: a texture that was grey and becomes RGBA would
    // otherwise go on showing red in all colour channels.
    if (swizzle != NO_SWIZZLE || swizzle_ != NO_SWIZZLE) {
        swizzle_ = swizzle;
        update_parameter(FORMAT_SWIZZLE);
    }
}

// Grey images go into swizzled red or red-green storage as those; the component count stays,
// so GL never reads more than the image holds.
PixelFormat Texture::get_upload_format(PixelFormat format) const
{
    if (swizzle_ == NO_SWIZZLE)
        return format;
    if (format == LUMINANCE)
        return RED;
    if (format == LUMINANCE_ALPHA)
        return RG;
    return format;
}

// Writes the named parameters now or marks them for later. Bits this GL does not support are
// dropped, not deferred. It is const because bind_to is, and only the dirty mask changes.
void Texture::update_parameter(std::uint32_t mask) const
{
    mask &= supported_parameters();
    if (!mask)
        return;
    // Without a GL object nothing can take the values yet, with or without direct state access.
    if (!id_) {
        dirty_params_ |= mask;
        return;
    }
    // glTexParameter acts on the active unit. If the texture is on another unit, that one is made
    // active and stays so; if it is on none, the values wait for the next bind.
    if (!ARB_direct_state_access && TexUnit::current().get_texture() != this) {
        TexUnit *unit = TexUnit::find_unit(*this);
        if (!unit) {
            dirty_params_ |= mask;
            return;
        }
        unit->bind();
    }
    apply_parameters(mask);
}

// Reads the fields as they are now, so several deferred changes to one parameter reach GL as a
// single write of the last value.
void Texture::apply_parameters(std::uint32_t mask) const
{
    if (mask & MIN_FILTER)
        set_parameter_i(GL_TEXTURE_MIN_FILTER, static_cast<int>(min_filter_));
    if (mask & MAG_FILTER)
        set_parameter_i(GL_TEXTURE_MAG_FILTER, static_cast<int>(mag_filter_));
    if (mask & MAX_ANISOTROPY)
        set_parameter_f(GL_TEXTURE_MAX_ANISOTROPY_EXT, max_anisotropy_);
    if (mask & WRAP_S)
        set_parameter_i(GL_TEXTURE_WRAP_S, static_cast<int>(wrap_s_));
    if (mask & WRAP_T)
        set_parameter_i(GL_TEXTURE_WRAP_T, static_cast<int>(wrap_t_));
    if (mask & WRAP_R)
        set_parameter_i(GL_TEXTURE_WRAP_R, static_cast<int>(wrap_r_));
    if (mask & GENERATE_MIPMAP)
        set_parameter_i(GL_GENERATE_MIPMAP, auto_gen_mipmap_ != NO_AUTO_MIPMAP);
    if (mask & COMPARE)
        set_parameter_i(GL_TEXTURE_COMPARE_MODE, compare_ ? GL_COMPARE_R_TO_TEXTURE : GL_NONE);
    if (mask & COMPARE_FUNC)
        set_parameter_i(GL_TEXTURE_COMPARE_FUNC, static_cast<int>(cmp_func_));
    if (mask & FORMAT_SWIZZLE) {
        // Indexed by swizzle_, so the rows must keep the order of the FormatSwizzle values. With
        // the last row a stored red of 0.5 and green of 0.25 read as (0.5, 0.5, 0.5, 0.25).
        static const GLint rows[3][4] = {
            {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
            {GL_RED, GL_RED, GL_RED, GL_ONE},
            {GL_RED, GL_RED, GL_RED, GL_GREEN},
        };
        if (ARB_direct_state_access)
            glTextureParameteriv(id_, GL_TEXTURE_SWIZZLE_RGBA, rows[swizzle_]);
        else
            glTexParameteriv(target_, GL_TEXTURE_SWIZZLE_RGBA, rows[swizzle_]);
    }
    // GL wants the index of the last level: 4 levels give 3. For 0 it gets 1000, GL's own default.
    if (mask & MIPMAP_LEVELS)
        set_parameter_i(GL_TEXTURE_MAX_LEVEL, mipmap_levels_ ? mipmap_levels_ - 1 : 1000);
}

void Texture::set_parameter_i(unsigned name, int value) const
{
    if (ARB_direct_state_access)
        glTextureParameteri(id_, name, value);
    else
        glTexParameteri(target_, name, value);
}

void Texture::set_parameter_f(unsigned name, float value) const
{
    if (ARB_direct_state_access)
        glTextureParameterf(id_, name, value);
    else
        glTexParameterf(target_, name, value);
}

// Relies on the numeric order of GL's constants: 1D, 2D, 3D and cube map targets lie below
// GL_TEXTURE_1D_ARRAY. Array targets cannot be passed to glEnable.
bool Texture::is_legacy_target(unsigned target)
{
    return target < GL_TEXTURE_1D_ARRAY;
}

// One bit per level from bit 0: 3 levels give 7, none gives 0. Shifting a 32-bit value by 32 or
// more is undefined, hence the separate case.
std::uint32_t Texture::level_mask(unsigned levels)
{
    return levels >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << levels) - 1;
}

// Each limit is asked of GL once per name and then kept, so the first call for a name needs a
// current context.
unsigned Texture::get_size_limit(unsigned name)
{
    static std::map<unsigned, unsigned> limits;
    const auto [entry, added] = limits.try_emplace(name, 0);
    if (added)
        entry->second = static_cast<unsigned>(get_i(name));
    return entry->second;
}

} // namespace Qor::GL
