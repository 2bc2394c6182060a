/*
 * Turns timed keyframes into curves and plays them back. A keyframe is checked in full, then
 * appended, and create_curves rebuilds the whole curve list from keyframes_; create_curve is where
 * keyframes become cubic control points. An Iterator keeps a playback position and reads that
 * list, so its values follow the last rebuild. Curves are found by position:
 * transform_curve_count_ transform curves, then the uniforms in the order of uniforms_, and
 * builder and reader must agree on that. The Loader feeds the same private adds from a file but
 * leaves the curves alone until finish.
 */
#include "gl/animation/animation.h"

#include "core/key_error.h"
#include "datafile/collection.h"
#include "gl/animation/animationeventobserver.h"
#include "gl/animation/armature.h"
#include "gl/animation/bezierspline.h"
#include "gl/animation/pose.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Qor::GL {

namespace {

const LinAl::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The parameter of the curves: seconds, rounded to float.
double seconds(const Time::TimeDelta &time)
{
    // Iterator::curve_time rounds the same way, so a playback time equal to a keyframe's time
    // lands exactly on that keyframe's knot. Change the two together.
    return static_cast<float>(time / Time::sec);
}

// An owned keyframe passes to the RefPtr here. Call this after the checks have passed and room is
// reserved, so that a refused keyframe still belongs to the caller.
RefPtr<const KeyFrame> reference(const KeyFrame *keyframe, bool owned)
{
    return owned ? RefPtr<const KeyFrame>(keyframe) : RefPtr<const KeyFrame>::unowned(keyframe);
}

// A keyframe at the fraction w of the way from a to b, for every component and for the
// uniforms both animate.
KeyFrame *interpolated_keyframe(const KeyFrame &a, const KeyFrame &b, float w)
{
    const Transform &ta = a.get_transform();
    const Transform &tb = b.get_transform();
    auto mix = [w](const LinAl::Vector3 &x, const LinAl::Vector3 &y) {
        return x * (1.0f - w) + y * w;
    };
    Transform t;
    t.set_position(mix(ta.get_position(), tb.get_position()));
    t.set_euler(mix(ta.get_euler(), tb.get_euler()));
    t.set_scale(mix(ta.get_scale(), tb.get_scale()));

    auto result = std::make_unique<KeyFrame>();
    result->set_transform(t);
    const KeyFrame::UniformMap &from = a.get_uniforms();
    for (const auto &[name, to] : b.get_uniforms()) {
        const auto found = from.find(name);
        // A uniform that a does not set is left out of the result. Its curve then skips this
        // control keyframe and joins the neighbouring values by a straight line.
        if (found == from.end())
            continue;
        KeyFrame::AnimatedUniform value(to.size);
        // Both keyframes hold equally many values for a shared name: check_keyframe has compared
        // each with the size recorded in uniforms_ before this runs.
        for (unsigned i = 0; i < to.size; ++i)
            value.values[i] = found->second.values[i] * (1.0f - w) + to.values[i] * w;
        result->set_uniform(name, value);
    }
    // Ownership goes to the caller, which has to put the raw pointer into an owning RefPtr as the
    // sloped add_keyframe does.
    return result.release();
}

// An event value read from a file.
template <typename T>
Variant event_value(const T &value)
{
    if (!LinAl::is_finite(value))
        throw std::invalid_argument("Animation::Loader::event");
    return value;
}

} // namespace

template <unsigned N>
Animation::ValueCurve<N>::ValueCurve(CurveTarget target, int component,
                                     const std::vector<Knot> &points)
    : Curve(target, component)
    , spline_(BezierSpline<double, N>(points))
{
    // apply uses the component as an index into a vector and into axes, so a bad axis has to be
    // stopped here. Uniform and three-component curves carry -1 and do not index with it.
    if (N == 1 && target != UNIFORM && (component < 0 || component > 2))
        throw std::invalid_argument("ValueCurve::ValueCurve");
}

template <unsigned N>
void Animation::ValueCurve<N>::apply([[maybe_unused]] float time, [[maybe_unused]] Matrix &m) const
{
    // For two and four components this block is compiled out and the throw at the end is all that
    // remains. A uniform curve of one or three components reaches that throw at run time.
    if constexpr (N == 1 || N == 3) {
        if (get_target() != UNIFORM) {
            const auto v = spline_.evaluate(time);
            if constexpr (N == 1) {
                const unsigned axis = static_cast<unsigned>(get_component());
                const float value = static_cast<float>(v[0]);
                // The axes this curve does not drive must leave the matrix as it is: zero for a
                // translation, one for a scale. A y scale of 2 gives (1, 2, 1).
                LinAl::Vector3 vector = get_target() == SCALE ? LinAl::Vector3(1, 1, 1)
                                                              : LinAl::Vector3();
                vector[axis] = value;
                switch (get_target()) {
                case POSITION: m.translate(vector); break;
                case EULER: m.rotate(value, axes[axis]); break;
                default: m.scale(vector); break;
                }
            } else {
                const LinAl::Vector3 vector(static_cast<float>(v[0]), static_cast<float>(v[1]),
                                            static_cast<float>(v[2]));
                switch (get_target()) {
                case POSITION: m.translate(vector); break;
                case EULER:
                    // Each call multiplies from the right, giving m * Rz * Ry * Rx.
                    // create_target_curves lists its single-axis curves in the same z, y, x order;
                    // if one changed without the other, equal angles would give different
                    // orientations.
                    m.rotate(vector.z(), axes[2]);
                    m.rotate(vector.y(), axes[1]);
                    m.rotate(vector.x(), axes[0]);
                    break;
                default: m.scale(vector); break;
                }
            }
            return;
        }
    }
    throw invalid_operation("ValueCurve::apply");
}

template <unsigned N>
void Animation::ValueCurve<N>::apply(float time, KeyFrame::AnimatedUniform &u) const
{
    const auto v = spline_.evaluate(time);
    u.size = N;
    for (unsigned i = 0; i < N; ++i)
        u.values[i] = static_cast<float>(v[i]);
}

// The member templates are defined in this source file, so other translation units can link only
// to the sizes instantiated here. create_uniform_curve chooses among the same four.
template class Animation::ValueCurve<1>;
template class Animation::ValueCurve<2>;
template class Animation::ValueCurve<3>;
template class Animation::ValueCurve<4>;

Animation::~Animation() = default;

void Animation::set_armature(const Armature &armature)
{
    // Keyframes already added may hold poses checked against the current armature, so it cannot be
    // exchanged under them. Passing the same armature again is accepted and changes nothing.
    if (!keyframes_.empty() && &armature != armature_)
        throw invalid_operation("Animation::set_armature");
    armature_ = &armature;
}

// Every call goes over all keyframes again to rebuild the curves, so adding many one by one costs
// quadratic time. The Loader avoids that by using the private add and building once.
void Animation::add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe)
{
    add_keyframe(time, &keyframe, false, false);
    create_curves();
}

void Animation::add_keyframe_owned(const Time::TimeDelta &time, KeyFrame *keyframe)
{
    add_keyframe(time, keyframe, false, true);
    create_curves();
}

void Animation::add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe, float slope)
{
    add_keyframe(time, keyframe, slope, slope);
}

void Animation::add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe,
                             float start_slope, float end_slope)
{
    add_keyframe(time, &keyframe, false, start_slope, end_slope);
    create_curves();
}

void Animation::add_control_keyframe(const KeyFrame &keyframe)
{
    if (keyframes_.empty())
        throw invalid_operation("Animation::add_control_keyframe");
    // A copy, not a reference: add_keyframe takes the time by reference, and make_room may
    // reallocate keyframes_ while that reference is still in use.
    const Time::TimeDelta time = keyframes_.back().time;
    add_keyframe(time, &keyframe, true, false);
}

void Animation::add_control_keyframe_owned(KeyFrame *keyframe)
{
    if (keyframes_.empty())
        throw invalid_operation("Animation::add_control_keyframe_owned");
    const Time::TimeDelta time = keyframes_.back().time;
    add_keyframe(time, keyframe, true, true);
}

// Events are neither sorted nor compared with the duration. The order of the calls is the order of
// delivery, so add them by rising time unless one is meant to wait for another.
void Animation::add_event(const Time::TimeDelta &time, const std::string &name,
                          const Variant &value)
{
    events_.push_back(Event{time, name, value});
}

const Time::TimeDelta &Animation::get_duration() const
{
    // With keyframes present the reference leads into keyframes_ and holds until the next one is
    // added; copy the value to keep it longer.
    return keyframes_.empty() ? Time::zero : keyframes_.back().time;
}

const std::string &Animation::get_uniform_name(unsigned index) const
{
    if (index >= uniforms_.size())
        throw std::out_of_range("Animation::get_uniform_name");
    return uniforms_[index].name;
}

unsigned Animation::get_uniform_index(const std::string &name) const
{
    // The index is the position in uniforms_, which grows only at its end, so an index found once
    // stays right as more keyframes arrive.
    for (unsigned i = 0; i < uniforms_.size(); ++i)
        if (uniforms_[i].name == name)
            return i;
    throw key_error(name);
}

void Animation::add_keyframe(const Time::TimeDelta &time, const KeyFrame *keyframe, bool control,
                             bool owned)
{
    check_keyframe(time, *keyframe, control);
    make_room(1);
    append_keyframe(time, reference(keyframe, owned), control);
}

void Animation::add_keyframe(const Time::TimeDelta &time, const KeyFrame *keyframe, bool owned,
                             float start_slope, float end_slope)
{
    // The first keyframe has no segment before it to shape, so the slopes are ignored and the
    // plain add does the checking.
    if (keyframes_.empty()) {
        add_keyframe(time, keyframe, false, owned);
        return;
    }
    const char *const operation = "Animation::add_keyframe";
    // The two control keyframes made below fill the segment. One more before them would make three
    // in a row, which create_curve refuses.
    if (keyframes_.back().control)
        throw invalid_operation(operation);
    if (!LinAl::is_finite(start_slope, end_slope))
        throw std::invalid_argument(operation);
    // The control keyframes pass whatever the keyframe passes: same time, no pose, its
    // uniform sizes. So checking the keyframe first leaves nothing behind when it is refused.
    check_keyframe(time, *keyframe, false);
    const KeyFrame &previous = *keyframes_.back().keyframe;
    RefPtr<const KeyFrame> first;
    RefPtr<const KeyFrame> second;
    try {
        // A cubic Bezier piece leaves its start at three times the step to its first control
        // point, so a third of the slope gives the wanted rate, and likewise at the end. From 0 to
        // 6, slopes 1 and 1 put the controls at 2 and 4, the straight line; slopes 0 and 0 put
        // them at 0 and 6, so the curve rests at both ends.
        first = interpolated_keyframe(previous, *keyframe, start_slope / 3.0f);
        second = interpolated_keyframe(previous, *keyframe, 1.0f - end_slope / 3.0f);
    } catch (const std::invalid_argument &) {
        // Slopes so steep that the control keyframes leave the range of float.
        throw std::invalid_argument(operation);
    }
    // Room for both control keyframes and the keyframe itself at once. Reserving one by one could
    // fail halfway and leave control keyframes without the plain one that ends their segment.
    make_room(3);
    append_keyframe(time, first, true);
    append_keyframe(time, second, true);
    append_keyframe(time, reference(keyframe, owned), false);
}

void Animation::check_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe,
                               bool control) const
{
    const char *const operation = "Animation::add_keyframe";
    if (keyframes_.empty()) {
        if (control || time != Time::zero)
            throw std::invalid_argument(operation);
    } else if (time < keyframes_.back().time) {
        // An equal time passes, and has to: add_control_keyframe reuses the last keyframe's time,
        // and the sloped add puts three keyframes at one time.
        throw std::invalid_argument(operation);
    }
    const Pose *pose = keyframe.get_pose();
    // Without an armature so far any pose is accepted; append_keyframe then adopts its armature,
    // and later poses are held to that one.
    if (pose && armature_ && pose->get_armature() != armature_)
        throw std::invalid_argument(operation);
    const KeyFrame::UniformMap &values = keyframe.get_uniforms();
    // Only names already known are compared. A new uniform comes in with whatever size it has, and
    // append_keyframe records that size as binding for later keyframes.
    for (const UniformInfo &info : uniforms_) {
        const auto found = values.find(info.name);
        if (found != values.end() && found->second.size != info.size)
            throw std::invalid_argument(operation);
    }
}

void Animation::make_room(std::size_t count)
{
    // At least doubling keeps repeated adds from copying the whole vector each time, which
    // reserving the exact need would do. A full vector of 4 asked for 1 more grows to 8; a full
    // vector of 1 asked for 3 grows to 4.
    if (keyframes_.capacity() - keyframes_.size() < count)
        keyframes_.reserve(std::max(keyframes_.size() + count, 2 * keyframes_.size()));
}

void Animation::append_keyframe(const Time::TimeDelta &time, RefPtr<const KeyFrame> keyframe,
                                bool control)
{
    // The RefPtr is moved into the vector on the next line, so the keyframe is reached through
    // this reference from then on.
    const KeyFrame &added = *keyframe;
    keyframes_.push_back(TimedKeyFrame{time, std::move(keyframe), control});
    if (const Pose *pose = added.get_pose(); pose && !armature_)
        armature_ = pose->get_armature();
    // New uniforms go to the end, so the indices of known ones, and with them the places of their
    // curves, do not shift.
    for (const auto &entry : added.get_uniforms()) {
        const bool known =
            std::any_of(uniforms_.begin(), uniforms_.end(),
                        [&](const UniformInfo &info) { return info.name == entry.first; });
        if (!known)
            uniforms_.push_back(UniformInfo{entry.first, entry.second.size});
    }
}

void Animation::create_curves()
{
    curves_.clear();
    transform_curve_count_ = 0;
    try {
        // get_matrix multiplies the curves from the right in list order, so this sequence yields
        // translation * rotation * scale.
        create_target_curves(POSITION, Transform::POSITION, &Transform::get_position);
        create_target_curves(EULER, Transform::EULER, &Transform::get_euler);
        create_target_curves(SCALE, Transform::SCALE, &Transform::get_scale);
        transform_curve_count_ = static_cast<std::uint32_t>(curves_.size());
        for (const UniformInfo &info : uniforms_) {
            const std::string &name = info.name;
            create_uniform_curve(info.size, [&name](const KeyFrame &keyframe, auto &value) {
                const KeyFrame::UniformMap &values = keyframe.get_uniforms();
                const auto found = values.find(name);
                if (found == values.end())
                    return false;
                for (unsigned i = 0; i < value.size(); ++i)
                    value[i] = found->second.values[i];
                return true;
            });
        }
    } catch (...) {
        // Until a rebuild succeeds: no transform curves, and uniforms that stay zero, so that
        // uniform i still finds its curve.
        curves_.clear();
        // The failure may have come from a uniform curve, after the transform curves were counted.
        // A stale count would send get_uniform to the wrong place in the list.
        transform_curve_count_ = 0;
        for (const UniformInfo &info : uniforms_)
            create_uniform_curve(info.size, [](const KeyFrame &, auto &) { return false; });
        throw;
    }
}

template <typename Source>
void Animation::create_uniform_curve(unsigned size, const Source &source)
{
    // The size is known at run time but is a template argument of the curve, hence one case per
    // size. -1 stands for no axis.
    switch (size) {
    case 1: create_curve<1>(UNIFORM, -1, source); break;
    case 2: create_curve<2>(UNIFORM, -1, source); break;
    case 3: create_curve<3>(UNIFORM, -1, source); break;
    default: create_curve<4>(UNIFORM, -1, source); break;
    }
}

void Animation::create_target_curves(CurveTarget target, std::uint32_t mask, Extractor extractor)
{
    std::uint32_t any = 0;
    // With no keyframes at all this stays all ones and takes the three-component path, where
    // create_curve finds no points and adds nothing.
    std::uint32_t all = ~0u;
    for (const TimedKeyFrame &timed : keyframes_) {
        any |= timed.keyframe->get_transform().get_mask();
        all &= timed.keyframe->get_transform().get_mask();
    }

    // One joint curve needs all three components from every keyframe, control keyframes included.
    // A single keyframe that sets only x splits the quantity into curves per axis.
    if ((all & mask) == mask) {
        create_curve<3>(target, -1, [extractor](const KeyFrame &keyframe, auto &value) {
            const LinAl::Vector3 &v = (keyframe.get_transform().*extractor)();
            for (unsigned i = 0; i < 3; ++i)
                value[i] = v[i];
            return true;
        });
        return;
    }
    // One curve per component that some keyframe sets, z first: the order in which they
    // multiply makes them compose as one three-component curve would.
    const std::uint32_t x_bit = mask & ~(mask << 1);
    // x_bit is the lowest bit of the mask, which must be three adjacent bits in x, y, z order. For
    // the mask 111000 in binary it is 001000, and component 2 gives 100000.
    for (int component = 2; component >= 0; --component) {
        const std::uint32_t bit = x_bit << component;
        if (!(any & bit))
            continue;
        create_curve<1>(target, component, [=](const KeyFrame &keyframe, auto &value) {
            const Transform &transform = keyframe.get_transform();
            // A keyframe that does not set this component is passed over, so the curve runs
            // directly between the neighbours that do.
            if (!(transform.get_mask() & bit))
                return false;
            value[0] = (transform.*extractor)()[static_cast<unsigned>(component)];
            return true;
        });
    }
}

template <unsigned N, typename Source>
void Animation::create_curve(CurveTarget target, int component, const Source &source)
{
    using Value = LinAl::Vector<double, N>;
    using Knot = typename ValueCurve<N>::Knot;
    // Kept as one start point plus three points per finished segment, followed by pending control
    // points of the segment still open.
    std::vector<Knot> points;
    unsigned pending = 0;
    for (const TimedKeyFrame &timed : keyframes_) {
        // A control point needs a plain point before it to start from, so those ahead of the first
        // plain value are dropped.
        if (timed.control && points.empty())
            continue;
        Value v;
        if (!source(*timed.keyframe, v))
            continue;
        const double x = seconds(timed.time);
        if (timed.control) {
            if (++pending > 2)
                throw std::logic_error("too many control keyframes");
            points.push_back(Knot{x, v});
            continue;
        }
        if (points.empty()) {
            points.push_back(Knot{x, v});
        } else if (pending == 0) {
            // The straight line, as a cubic.
            const Knot p = points.back();
            // Controls at one and two thirds of the way give constant speed: from 0 to 3 they are
            // 1 and 2. p is a copy because push_back may move the points.
            points.push_back(Knot{p.x, (2.0 * p.y + v) / 3.0});
            points.push_back(Knot{x, (p.y + 2.0 * v) / 3.0});
            points.push_back(Knot{x, v});
        } else if (pending == 1) {
            // The quadratic through one control point, raised to the equal cubic.
            Knot &c = points.back();
            // Saved before c.y is overwritten, as both new control points need it. With p = 0,
            // control = 3 and v = 0 both become 2, and either form of the curve passes 1.5 at its
            // middle. The point two from the end exists because a control point is stored only
            // after another point.
            const Value control = c.y;
            const Value p = points[points.size() - 2].y;
            c.y = (p + 2.0 * control) / 3.0;
            points.push_back(Knot{x, (2.0 * control + v) / 3.0});
            points.push_back(Knot{x, v});
        } else {
            // Both control points are already in place, so the end point completes the cubic.
            points.push_back(Knot{x, v});
        }
        pending = 0;
    }
    // Control points after the last plain value have no end point. Dropping them restores the
    // count of one plus three per segment.
    points.resize(points.size() - pending);

    if (points.size() == 1) {
        // One value is not yet a cubic piece, so it becomes a constant one lasting a second: a
        // value of 5 at time 0 gives four points of 5 at times 0, 0, 1 and 1.
        const Knot only = points.front();
        points = {only, only, Knot{only.x + 1, only.y}, Knot{only.x + 1, only.y}};
    }
    // A transform quantity that no plain keyframe sets has no curve; a uniform keeps its place
    // in the list with a curve that is zero.
    if (points.empty() && target != UNIFORM)
        return;
    curves_.push_back(std::make_unique<ValueCurve<N>>(target, component, points));
}

Animation::Iterator::Iterator(const Animation &animation)
    : animation_(&animation)
{}

Animation::Iterator &Animation::Iterator::operator+=(const Time::TimeDelta &step)
{
    const std::int64_t duration = animation_->get_duration().raw();
    // Also keeps the remainder below from dividing by zero.
    if (duration == 0)
        return *this;
    const std::int64_t t = time_.raw();
    const std::int64_t d = step.raw();
    std::int64_t sum;
    const bool overflow = __builtin_add_overflow(t, d, &sum);
    // Only two negative terms overflow downwards, so the time is held at the lowest value instead
    // of wrapping to a large positive one.
    if (overflow && d < 0) {
        sum = std::numeric_limits<std::int64_t>::min();
    } else if (overflow || sum >= duration) {
        if (animation_->is_looping()) {
            // The remainder at once, however many passes the step covers. Past the 64-bit
            // range both terms are non-negative, so their sum fits unsigned.
            sum = static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(t) + static_cast<std::uint64_t>(d)) %
                static_cast<std::uint64_t>(duration));
            // Marks everything up to the end of the pass as reached, including what lies after the
            // new time. With a duration of 10, a step of 25 from 7 ends at 32 % 10 = 2, yet an
            // event at 9 has happened.
            passed_ = Time::TimeDelta(duration);
        } else {
            sum = duration;
            end_ = true;
        }
    }
    time_ = Time::TimeDelta(sum);
    return *this;
}

Matrix Animation::Iterator::get_matrix() const
{
    Matrix m;
    const float time = curve_time();
    for (unsigned i = 0; i < animation_->transform_curve_count_; ++i)
        animation_->curves_[i]->apply(time, m);
    return m;
}

KeyFrame::AnimatedUniform Animation::Iterator::get_uniform(unsigned index) const
{
    if (index >= animation_->uniforms_.size())
        throw std::out_of_range("Animation::Iterator::get_uniform");
    KeyFrame::AnimatedUniform value(animation_->uniforms_[index].size);
    // A control keyframe brings its new uniforms without rebuilding the curves; until the
    // next rebuild they have none and stay zero.
    const std::size_t curve = animation_->transform_curve_count_ + std::size_t{index};
    // Uniforms are appended at the end of their list, so those still without a curve are exactly
    // the ones whose position lies past the last curve.
    if (curve < animation_->curves_.size())
        animation_->curves_[curve]->apply(curve_time(), value);
    return value;
}

Matrix Animation::Iterator::get_pose_matrix(unsigned link) const
{
    const char *const operation = "Animation::Iterator::get_pose_matrix";
    const Armature *armature = animation_->armature_;
    if (!armature)
        throw invalid_operation(operation);
    if (link > armature->get_max_link_index())
        throw std::out_of_range(operation);
    throw std::logic_error("pose animations are currently unimplemented");
}

void Animation::Iterator::dispatch_events(AnimationEventObserver &observer)
{
    const std::vector<Event> &events = animation_->events_;
    while (next_event_ < events.size() && is_due(events[next_event_])) {
        // The index moves on before the observer is called, so an event whose observer throws is
        // not delivered a second time.
        const Event &event = events[next_event_++];
        observer.animation_event(nullptr, event.name, event.value);
    }
}

float Animation::Iterator::curve_time() const
{
    return static_cast<float>(time_ / Time::sec);
}

bool Animation::Iterator::is_due(const Event &event) const
{
    // Neither time_ after a forward step nor passed_ goes beyond the duration, so an event later
    // than that waits, along with those listed after it, until new keyframes extend the animation.
    return event.time <= time_ || event.time <= passed_;
}

Animation::Loader::Loader(Animation &animation)
    : DataFile::CollectionObjectLoader<Animation>(animation)
{
    bind();
}

Animation::Loader::Loader(Animation &animation, DataFile::Collection &collection)
    : DataFile::CollectionObjectLoader<Animation>(animation, collection)
{
    bind();
}

void Animation::Loader::bind()
{
    add("armature", &Loader::armature);
    add("control_keyframe", &Loader::control_keyframe);
    // One word is bound to several methods that differ in their parameters: with a name the
    // keyframe comes from the collection, without one it is read inline from the file.
    add("control_keyframe", &Loader::control_keyframe_inline);
    add("event", &Loader::event);
    add("event", &Loader::event_int);
    add("event", &Loader::event_float);
    add("event", &Loader::event_vector2);
    add("event", &Loader::event_vector3);
    add("event", &Loader::event_vector4);
    add("interval", &Loader::interval);
    add("keyframe", &Loader::keyframe);
    add("keyframe", &Loader::keyframe_inline);
    add("looping", &Loader::looping);
    add("slopes", &Loader::slopes);
}

void Animation::Loader::finish()
{
    try {
        // The private adds used while reading do not touch the curves, so without this call the
        // loaded keyframes would have no effect on playback.
        obj->create_curves();
    } catch (const std::logic_error &error) {
        // Too many control keyframes in a row, or too many pieces for one curve.
        throw error_at_end(error);
    }
}

void Animation::Loader::armature(const std::string &name)
{
    // Only the address is kept, so the armature in the collection must outlive the animation.
    obj->armature_ = &get_collection().get<Armature>(name);
}

void Animation::Loader::control_keyframe(const std::string &name)
{
    start_control_keyframe();
    // Not owned: the keyframe stays with the collection and must live as long as the animation
    // refers to it.
    add_keyframe(&get_collection().get<KeyFrame>(name), true, false);
}

void Animation::Loader::control_keyframe_inline()
{
    start_control_keyframe();
    std::unique_ptr<KeyFrame> keyframe = load_inline_keyframe();
    add_keyframe(keyframe.get(), true, true);
    // Released only after the add has returned. If the keyframe is refused, the exception leaves
    // it with the unique_ptr, which deletes it.
    keyframe.release();
}

void Animation::Loader::event(const std::string &name)
{
    obj->add_event(current_time_, name);
}

void Animation::Loader::event_int(const std::string &name, int value)
{
    obj->add_event(current_time_, name, value);
}

void Animation::Loader::event_float(const std::string &name, float value)
{
    obj->add_event(current_time_, name, event_value(value));
}

void Animation::Loader::event_vector2(const std::string &name, float x, float y)
{
    obj->add_event(current_time_, name, event_value(LinAl::Vector2(x, y)));
}

void Animation::Loader::event_vector3(const std::string &name, float x, float y, float z)
{
    obj->add_event(current_time_, name, event_value(LinAl::Vector3(x, y, z)));
}

void Animation::Loader::event_vector4(const std::string &name, float x, float y, float z,
                                      float w)
{
    obj->add_event(current_time_, name, event_value(LinAl::Vector4(x, y, z, w)));
}

void Animation::Loader::interval(float seconds)
{
    // Beyond the range of TimeDelta both throw std::range_error: a time must not wrap around.
    const Time::TimeDelta step = Time::sec * seconds;
    std::int64_t time;
    if (__builtin_add_overflow(current_time_.raw(), step.raw(), &time))
        throw std::range_error("Animation::Loader::interval");
    // Nothing is added here; the new time applies to the keyframes and events that follow.
    current_time_ = Time::TimeDelta(time);
}

void Animation::Loader::keyframe(const std::string &name)
{
    add_keyframe(&get_collection().get<KeyFrame>(name), false, false);
}

void Animation::Loader::keyframe_inline()
{
    std::unique_ptr<KeyFrame> keyframe = load_inline_keyframe();
    add_keyframe(keyframe.get(), false, true);
    keyframe.release();
}

void Animation::Loader::looping(bool on)
{
    obj->set_looping(on);
}

void Animation::Loader::slopes(float start, float end)
{
    if (!LinAl::is_finite(start, end))
        throw std::invalid_argument("Animation::Loader::slopes");
    if (!obj->keyframes_.empty() && obj->keyframes_.back().control)
        throw std::logic_error("can't use both slopes and control keyframes in same segment");
    // Overwrites both bits, so explicit slopes replace any carried over from the previous segment.
    slopes_set_ = 1;
    start_slope_ = start;
    end_slope_ = end;
}

void Animation::Loader::start_control_keyframe()
{
    // Slopes merely carried over from the last segment give way to control keyframes; slopes
    // stated for this segment conflict with them.
    slopes_set_ &= ~2;
    if (slopes_set_ & 1)
        throw std::logic_error("can't use both slopes and control keyframes in same segment");
}

std::unique_ptr<KeyFrame> Animation::Loader::load_inline_keyframe()
{
    auto keyframe = std::make_unique<KeyFrame>();
    if (coll) {
        KeyFrame::Loader loader(*keyframe, *coll);
        load_sub(loader);
    } else {
        KeyFrame::Loader loader(*keyframe);
        load_sub(loader);
    }
    return keyframe;
}

void Animation::Loader::add_keyframe(const KeyFrame *keyframe, bool control, bool owned)
{
    // After start_control_keyframe a control keyframe finds no slopes pending, so this choice
    // matters for plain keyframes.
    if (slopes_set_ == 0 || control)
        obj->add_keyframe(current_time_, keyframe, control, owned);
    else
        obj->add_keyframe(current_time_, keyframe, owned, start_slope_, end_slope_);
    // The next segment starts with the slope this one ended with. After slopes 0 and 2 and a
    // keyframe, slopes_set_ goes from 1 to 2 and the next keyframe uses 2 and 1 without being
    // told; then slopes_set_ becomes 0 and later segments are straight again.
    start_slope_ = end_slope_;
    end_slope_ = 1.0f;
    slopes_set_ = (slopes_set_ << 1) & 3;
}

} // namespace Qor::GL
