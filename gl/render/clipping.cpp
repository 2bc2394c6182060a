/*
 * Keeps GL's numbered clip planes in step with the list of the bound clipping. Binding makes the
 * object current and sends its numbers through bind_plane, which enables or releases them in the
 * mode held in bound_legacy. Attaching, detaching and assigning take the same path when they touch
 * the current object, and otherwise change only the list. As release_plane reads bound_legacy,
 * planes must be released before that mode changes.
 */
#include "gl/render/clipping.h"

#include "gl/extensions/qor_clipping.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/matrix.h"
#include "gl/render/clipplane.h"
#include "gl/render/clipunit.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// The mode the bound clipping was bound in.
bool bound_legacy = false;

} // namespace

Clipping &Clipping::operator=(const Clipping &other)
{
    // Read before the list is replaced: when 3 planes give way to 1, the numbers 1 and 2 still
    // have to be released.
    const unsigned previous_planes = get_n_planes();
    planes_ = other.planes_;
    if (current() == this)
        bind_planes(previous_planes);
    return *this;
}

Clipping::~Clipping()
{
    if (current() == this)
        unbind();
}

void Clipping::attach(unsigned index, const ClipPlane &plane)
{
    if (index >= ClipUnit::get_n_units())
        throw std::out_of_range("Clipping::attach");
    if (index >= planes_.size())
        planes_.resize(index + 1);
    planes_[index] = &plane;
    if (current() == this)
        bind_plane(index);
}

void Clipping::detach(unsigned index)
{
    if (index >= planes_.size())
        return;
    planes_[index] = nullptr;
    if (current() == this)
        release_plane(index);
}

const ClipPlane *Clipping::get_attached_plane(unsigned index) const
{
    return index < planes_.size() ? planes_[index] : nullptr;
}

void Clipping::update_shader_data(ProgramData &data, const Matrix &view) const
{
    // Plane equations transform by the inverse of the matrix that moves points, so one inversion
    // serves the whole list.
    const Matrix inverse = LinAl::invert(view);
    for (unsigned index = 0; index < planes_.size(); ++index)
        if (planes_[index])
            planes_[index]->update_shader_data(data, inverse, index);
}

void Clipping::bind(bool legacy) const
{
    static Require clipping(QOR_clipping);
    if (legacy) {
        static Require legacy_features(QOR_legacy_features);
    }
    if (current() && bound_legacy != legacy)
        unbind();
    const Clipping *previous = current();
    if (!set_current(this)) {
        // Bound again, perhaps under another view: the legacy planes check where they were
        // written. Clip distances do not depend on the view.
        if (legacy)
            bind_planes(get_n_planes());
        return;
    }
    bound_legacy = legacy;
    bind_planes(previous ? previous->get_n_planes() : 0);
}

void Clipping::unbind()
{
    const Clipping *previous = current();
    if (!previous)
        return;
    // The planes are released from the saved pointer, as current() is null from here on.
    set_current(nullptr);
    for (unsigned index = 0; index < previous->planes_.size(); ++index)
        if (previous->planes_[index])
            release_plane(index);
}

void Clipping::bind_plane(unsigned index) const
{
    const ClipPlane *plane = planes_[index];
    if (!plane)
        release_plane(index);
    else if (bound_legacy)
        plane->bind_to(index);
    else
        enable(GL_CLIP_PLANE0 + index);
}

void Clipping::release_plane(unsigned index)
{
    if (bound_legacy)
        ClipPlane::unbind_from(index);
    else
        disable(GL_CLIP_PLANE0 + index);
}

void Clipping::bind_planes(unsigned previous_planes) const
{
    // Empty entries go through bind_plane too, which releases them in case the clipping before
    // held a plane there.
    for (unsigned index = 0; index < planes_.size(); ++index)
        bind_plane(index);
    for (unsigned index = get_n_planes(); index < previous_planes; ++index)
        release_plane(index);
}

} // namespace Qor::GL
