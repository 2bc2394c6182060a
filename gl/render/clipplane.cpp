/*
 * Holds a plane equation and passes it either to fixed-function clip planes or to shaders as a
 * uniform. ClipUnit records which plane occupies a unit and the model-view matrix of the last
 * write, which lets bind_to skip GL calls that would change nothing. A new equation goes at once
 * to the units holding the plane, under the matrix current at that moment.
 */
#include "gl/render/clipplane.h"

#include "gl/extensions/qor_clipping.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/matrix.h"
#include "gl/matrixstack.h"
#include "gl/programdata.h"
#include "gl/render/clipunit.h"
#include "gl/render/direction.h"
#include "strings/formatter.h"

namespace Qor::GL {

ClipPlane::ClipPlane()
    : eq_(0, 0, 0, 1)
{}

ClipPlane::ClipPlane(const LinAl::Vector4 &eq)
    : eq_(eq)
{}

// The fourth component makes the expression zero at point itself. A longer normal scales all four
// components alike, so the plane stays in place.
ClipPlane::ClipPlane(const LinAl::Vector3 &point, const LinAl::Vector3 &normal)
    : eq_(normal.x(), normal.y(), normal.z(), -LinAl::dot(point, normal))
{}

ClipPlane &ClipPlane::operator=(const ClipPlane &other)
{
    set_equation(other.eq_);
    return *this;
}

ClipPlane::~ClipPlane()
{
    // Each unbinding empties the unit found, so the search ends once no unit points at this dying
    // object.
    while (ClipUnit *unit = ClipUnit::find_unit(this))
        unbind_from(unit->get_index());
}

void ClipPlane::set_equation(const LinAl::Vector4 &eq)
{
    eq_ = eq;
    // Resumes one past the unit just written, which still holds the plane and would otherwise be
    // found again.
    for (ClipUnit *unit = ClipUnit::find_unit(this); unit;
         unit = ClipUnit::find_unit(this, unit->get_index() + 1))
        write_to(*unit);
}

void ClipPlane::set_plane(const LinAl::Vector3 &point, const LinAl::Vector3 &normal)
{
    // Throws before eq_ is touched, so a rejected normal leaves the old equation in force.
    const LinAl::Vector3 n = normalize_direction(normal, "ClipPlane::set_plane");
    set_equation(LinAl::Vector4(n.x(), n.y(), n.z(), -LinAl::dot(point, n)));
}

void ClipPlane::update(unsigned index) const
{
    const double eq[4] = {eq_.x(), eq_.y(), eq_.z(), eq_.w()};
    glClipPlane(GL_CLIP_PLANE0 + index, eq);
}

void ClipPlane::update_shader_data(ProgramData &data, const Matrix &inverse_view,
                                   unsigned index) const
{
    // The row vector eq times the matrix.
    LinAl::Vector4 eye;
    for (unsigned column = 0; column < 4; ++column)
        eye[column] = LinAl::dot(eq_, inverse_view.column(column));
    data.uniform(format("clip_planes[%d].equation", index), eye);
}

void ClipPlane::bind_to(unsigned index) const
{
    Require clipping(QOR_clipping);
    Require legacy(QOR_legacy_features);
    ClipUnit &unit = ClipUnit::get_unit(index);
    if (unit.set_plane(this)) {
        enable(GL_CLIP_PLANE0 + index);
        write_to(unit);
    } else if (unit.get_view() != MatrixStack::modelview().top()) {
        // The unit is already enabled for this plane; only its eye coordinates are out of date.
        write_to(unit);
    }
}

void ClipPlane::write_to(ClipUnit &unit) const
{
    unit.set_view(MatrixStack::modelview().top());
    update(unit.get_index());
}

void ClipPlane::unbind_from(unsigned index)
{
    if (ClipUnit::get_unit(index).set_plane(nullptr))
        disable(GL_CLIP_PLANE0 + index);
}

} // namespace Qor::GL
