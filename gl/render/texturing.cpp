/*
 * Binds a list of textures to the units from 0 up and keeps the units in step with the texturing
 * that is current. Changing an attachment is only recorded, unless the texturing is current; then
 * the unit follows at once. The legacy flag is one value for all texturings and belongs to the
 * last bind.
 */
#include "gl/render/texturing.h"

#include "gl/texture.h"
#include "gl/texunit.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// The flag the current texturing was bound with.
bool current_legacy = false;

} // namespace

Texturing &Texturing::operator=(const Texturing &other)
{
    // Read before the list is replaced: going from six units to one, the old count is what gets
    // units 1 to 5 emptied.
    const unsigned previous_units = get_n_units();
    attachments_ = other.attachments_;
    if (current() == this)
        bind_units(previous_units);
    return *this;
}

Texturing::~Texturing()
{
    if (current() == this)
        unbind();
}

void Texturing::set_attachment(unsigned unit, const Texture *texture)
{
    // Refused before the resize, so the list keeps its length.
    if (unit >= TexUnit::get_n_units())
        throw std::out_of_range("Texturing::set_attachment");
    if (unit >= attachments_.size())
        attachments_.resize(unit + 1);
    attachments_[unit] = texture;
    if (current() == this)
        bind_unit(unit);
}

void Texturing::attach(unsigned unit, const Texture &texture)
{
    set_attachment(unit, &texture);
}

void Texturing::detach(unsigned unit)
{
    set_attachment(unit, nullptr);
}

const Texture *Texturing::get_attached_texture(unsigned unit) const
{
    return unit < attachments_.size() ? attachments_[unit] : nullptr;
}

void Texturing::bind(bool legacy) const
{
    const Texturing *previous = current();
    if (previous == this) {
        if (legacy == current_legacy)
            return;
        // The same units are all bound again, so none is left over to empty.
        previous = nullptr;
    }
    set_current(this);
    // Set before bind_units, because bind_unit reads it for each texture.
    current_legacy = legacy;
    bind_units(previous ? previous->get_n_units() : 0);
}

void Texturing::unbind()
{
    const Texturing *previous = current();
    if (!previous)
        return;
    set_current(nullptr);
    // The test comes before the decrement, so a count of 0 ends the loop without the unsigned
    // index wrapping.
    for (unsigned unit = previous->get_n_units(); unit-- > 0;)
        Texture::unbind_from(unit);
}

void Texturing::bind_units(unsigned previous_units) const
{
    for (unsigned unit = 0; unit < attachments_.size(); ++unit)
        bind_unit(unit);
    for (unsigned unit = get_n_units(); unit < previous_units; ++unit)
        Texture::unbind_from(unit);
}

void Texturing::bind_unit(unsigned unit) const
{
    if (const Texture *texture = attachments_[unit])
        texture->bind_to(unit, current_legacy);
    else
        Texture::unbind_from(unit);
}

} // namespace Qor::GL
