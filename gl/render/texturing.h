#ifndef QOR_GL_RENDER_TEXTURING_H_
#define QOR_GL_RENDER_TEXTURING_H_

#include "gl/bindable.h"

#include <vector>

namespace Qor::GL {

class Texture;

// The textures of a render pass, one per texture unit; it never owns them. Binding one after
// another binds what the new one has and empties the units that only the previous one used.
class Texturing : public Bindable<Texturing> {
public:
    Texturing() = default;
    // A copy holds the same textures and is not current.
    Texturing(const Texturing &other) = default;
    // Assigned to the current texturing, the units change at once.
    Texturing &operator=(const Texturing &other);
    // Unbinds when current.
    ~Texturing();

    // std::out_of_range "Texturing::set_attachment" for a unit beyond TexUnit::get_n_units().
    // Null empties the unit. The current texturing binds the unit at once.
    void set_attachment(unsigned unit, const Texture *texture);
    void attach(unsigned unit, const Texture &texture);
    void detach(unsigned unit);
    // Null for a unit beyond those set.
    const Texture *get_attached_texture(unsigned unit) const;
    // As long as the highest unit ever set plus one.
    unsigned get_n_units() const { return static_cast<unsigned>(attachments_.size()); }

    // legacy: for fixed-function drawing, which also enables each texture's target. Binding the
    // current texturing with the other flag binds all its units again.
    void bind(bool legacy = false) const;
    // Empties every unit of the current texturing, from the highest down.
    static void unbind();

private:
    void bind_unit(unsigned unit) const;
    // Binds every unit, then empties those from here up to previous_units.
    void bind_units(unsigned previous_units) const;

    std::vector<const Texture *> attachments_;
};

} // namespace Qor::GL

#endif
