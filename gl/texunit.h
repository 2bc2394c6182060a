#ifndef QOR_GL_TEXUNIT_H_
#define QOR_GL_TEXUNIT_H_

namespace Qor::GL {

class Texture;

// One texture unit with the texture bound on it, so that binds that change nothing are skipped.
// The units live in a process-wide table that only grows; entries never move.
class TexUnit {
public:
    // How many units shaders can use (1 without multitexturing), asked once.
    static unsigned get_n_units();
    // How many units fixed-function texturing can enable (0 without it), asked once.
    static unsigned get_n_legacy_units();
    // out_of_range for n at or beyond get_n_units().
    static TexUnit &get_unit(unsigned n)
    {
        // A unit that exists passed the checks of make_unit.
        return n < made_count_ ? made_units_[n] : make_unit(n);
    }
    // The active unit; unit 0, made active, when none is yet.
    static TexUnit &current();
    // The first unit the texture is bound on, or null.
    static TexUnit *find_unit(const Texture &texture);

    unsigned get_index() const { return index_; }
    bool is_legacy() const { return legacy_; }
    const Texture *get_texture() const { return texture_; }
    bool is_enabled() const { return enabled_; }

    // Makes this unit the active one.
    void bind();
    // Records the texture bound here; true when the texture or the enable flag changed. The flag
    // is only set for a texture on a legacy unit.
    bool set_texture(const Texture *texture, bool enable);

    explicit TexUnit(unsigned index);

private:
    // Makes the units up to n.
    static TexUnit &make_unit(unsigned n);

    // The table's units, for get_unit to find without a call; plain values, so that they are
    // set before any constructor runs.
    static TexUnit *made_units_;
    static unsigned made_count_;

    unsigned index_;
    bool legacy_;
    const Texture *texture_ = nullptr;
    bool enabled_ = false;
};

} // namespace Qor::GL

#endif
