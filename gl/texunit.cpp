/*
 * Keeps a client-side record of the active texture unit and of the texture on each unit, so that
 * repeated binds can be skipped. Units are made on demand in one static table, and make_unit
 * publishes its address and size for the inline get_unit. The table and the active unit are shared
 * by the whole process and have no locking.
 */
#include "gl/texunit.h"

#include "gl/bindingepoch.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"

#include <stdexcept>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {

namespace {

// Room for every unit is reserved before the first is made, so entries never move.
std::vector<TexUnit> &unit_table()
{
    static std::vector<TexUnit> units;
    return units;
}

TexUnit *active_unit = nullptr;

} // namespace

TexUnit *TexUnit::made_units_ = nullptr;
unsigned TexUnit::made_count_ = 0;

TexUnit::TexUnit(unsigned index)
    : index_(index)
    , legacy_(index < get_n_legacy_units())
{}

unsigned TexUnit::get_n_units()
{
    static const unsigned count = [] {
        if (ARB_vertex_shader)
            return static_cast<unsigned>(get_i(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
        if (ARB_multitexture)
            return static_cast<unsigned>(get_i(GL_MAX_TEXTURE_UNITS));
        return 1u;
    }();
    return count;
}

unsigned TexUnit::get_n_legacy_units()
{
    static const unsigned count =
        QOR_legacy_features ? static_cast<unsigned>(get_i(GL_MAX_TEXTURE_UNITS)) : 0u;
    return count;
}

TexUnit &TexUnit::make_unit(unsigned n)
{
    if (n != 0) {
        // Unit 0 exists without multitexturing, so only higher units ask for the extension.
        static Require multitexture(ARB_multitexture);
    }
    if (n >= get_n_units())
        throw std::out_of_range("TexUnit::get_unit");
    std::vector<TexUnit> &units = unit_table();
    units.reserve(get_n_units());
    // Fills the gap as well, so that a unit's index equals its position: asking for unit 3 first
    // makes units 0 to 3.
    while (units.size() <= n)
        units.emplace_back(static_cast<unsigned>(units.size()));
    made_units_ = units.data();
    made_count_ = static_cast<unsigned>(units.size());
    return units[n];
}

TexUnit &TexUnit::current()
{
    if (!active_unit)
        get_unit(0).bind();
    return *active_unit;
}

TexUnit *TexUnit::find_unit(const Texture &texture)
{
    for (TexUnit &unit : unit_table())
        if (unit.texture_ == &texture)
            return &unit;
    return nullptr;
}

void TexUnit::bind()
{
    if (active_unit == this)
        return;
    // GL starts with unit 0 active.
    if (active_unit || index_ != 0)
        glActiveTexture(GL_TEXTURE0 + index_);
    active_unit = this;
}

bool TexUnit::set_texture(const Texture *texture, bool enable)
{
    // Cleared before the comparison, so that asking again to enable a texture on a unit that is
    // not legacy counts as no change.
    enable = enable && texture && legacy_;
    if (texture == texture_ && enable == enabled_)
        return false;
    texture_ = texture;
    enabled_ = enable;
    // Reached on a real change only; a repeated bind leaves the epoch as it was.
    BindingEpoch::advance();
    return true;
}

} // namespace Qor::GL
