#ifndef QOR_GL_ANIMATION_ANIMATION_H_
#define QOR_GL_ANIMATION_ANIMATION_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "core/timedelta.h"
#include "core/variant.h"
#include "datafile/collectionobjectloader.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/spline.h"
#include "linal/vector.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Qor::GL {

class AnimationEventObserver;
class Armature;
class Matrix;

// Keyframes in time order, timed events and a looping flag, with one curve per animated
// quantity built from the keyframes: transform curves (position, then Euler angles, then scale)
// that multiply a placement matrix, then one curve per animated uniform.
//
// The first keyframe is a plain one at time zero. A control keyframe shapes the curve between
// its neighbours instead of being passed through; up to two may stand between plain keyframes.
class Animation : private NonCopyable {
public:
    enum CurveTarget : std::uint32_t { POSITION, EULER, SCALE, UNIFORM };

    // A value of 1 to 4 components over time in seconds, applied to a placement matrix or to
    // a uniform value.
    class Curve {
    public:
        virtual ~Curve() = default;
        // Multiplies the curve's transform onto m from the right; GL::invalid_operation
        // "ValueCurve::apply" for a uniform curve or one of 2 or 4 components.
        virtual void apply(float time, Matrix &m) const = 0;
        // Sets the uniform's size and its first values; the others stay.
        virtual void apply(float time, KeyFrame::AnimatedUniform &u) const = 0;

        CurveTarget get_target() const { return target_; }
        // The axis of a one-component transform curve (0 x, 1 y, 2 z), else -1.
        int get_component() const { return component_; }

    protected:
        Curve(CurveTarget target, int component)
            : target_(target)
            , component_(component)
        {}

    private:
        CurveTarget target_;
        std::int32_t component_;
    };

    // Defined for N = 1 to 4.
    template <unsigned N>
    class ValueCurve : public Curve {
    public:
        using Knot = typename Spline<double, N>::Knot;

        // Control points as for BezierSpline; none give a curve that is zero everywhere.
        // std::invalid_argument "ValueCurve::ValueCurve" for a one-component transform curve
        // without an axis 0 to 2.
        ValueCurve(CurveTarget target, int component, const std::vector<Knot> &points);

        void apply(float time, Matrix &m) const override;
        void apply(float time, KeyFrame::AnimatedUniform &u) const override;

        const Spline<double, N> &get_spline() const { return spline_; }

    private:
        Spline<double, N> spline_;
    };

    struct TimedKeyFrame {
        Time::TimeDelta time;
        // Owned by the animation or referred to without ownership.
        RefPtr<const KeyFrame> keyframe;
        bool control;
    };

    struct Event {
        Time::TimeDelta time;
        std::string name;
        Variant value;
    };

    struct UniformInfo {
        std::string name;
        std::uint32_t size;
    };

    // A playback position: a time from the start that steps forward, wraps around in a looping
    // animation or stops at the end, with the animation's values at that time and its events
    // once they are due. The animation must outlive the iterator and may gain keyframes and
    // events meanwhile.
    class Iterator {
    public:
        explicit Iterator(const Animation &animation);

        // Without a duration the time stays. A looping animation wraps around into [0, the
        // duration); any other stops at the duration and ends. Negative steps are taken as
        // they come.
        Iterator &operator+=(const Time::TimeDelta &step);

        bool is_end() const { return end_; }
        const Time::TimeDelta &get_time() const { return time_; }
        // The transform curves at the current time; the identity without any.
        Matrix get_matrix() const;
        // std::out_of_range "Animation::Iterator::get_uniform" beyond the uniforms.
        KeyFrame::AnimatedUniform get_uniform(unsigned index) const;
        // Poses are not played: always throws (GL::invalid_operation without an armature,
        // std::out_of_range beyond its links, else std::logic_error).
        Matrix get_pose_matrix(unsigned link) const;

        // Hands out, in list order, each event whose time has come, once per iterator: an event
        // listed after a later one waits for it. An event passed over by wrapping around is due
        // at once, so a looping animation delivers its events in its first pass.
        void dispatch_events(AnimationEventObserver &observer);

    private:
        float curve_time() const;
        bool is_due(const Event &event) const;

        const Animation *animation_;
        Time::TimeDelta time_;
        // An index, as events may be added while the iterator plays.
        std::size_t next_event_ = 0;
        // The end of the pass that the time last wrapped around from: events up to it
        // happened. Before any wrap, earlier than every time.
        Time::TimeDelta passed_{std::numeric_limits<std::int64_t>::min()};
        bool end_ = false;
    };

    // An animation file: statements read in order at a running time that "interval" advances.
    // Slopes and event values that are not finite are refused, and so is a running time beyond
    // the range of TimeDelta. The curves are built once, when the file has been read; their
    // errors name the file's end.
    class Loader : public DataFile::CollectionObjectLoader<Animation> {
    public:
        explicit Loader(Animation &animation);
        Loader(Animation &animation, DataFile::Collection &collection);

    protected:
        void finish() override;

    private:
        void bind();
        void armature(const std::string &name);
        void control_keyframe(const std::string &name);
        void control_keyframe_inline();
        void event(const std::string &name);
        void event_int(const std::string &name, int value);
        void event_float(const std::string &name, float value);
        void event_vector2(const std::string &name, float x, float y);
        void event_vector3(const std::string &name, float x, float y, float z);
        void event_vector4(const std::string &name, float x, float y, float z, float w);
        void interval(float seconds);
        void keyframe(const std::string &name);
        void keyframe_inline();
        void looping(bool on);
        void slopes(float start, float end);

        // Throws when slopes are pending for the segment.
        void start_control_keyframe();
        std::unique_ptr<KeyFrame> load_inline_keyframe();
        void add_keyframe(const KeyFrame *keyframe, bool control, bool owned);

        Time::TimeDelta current_time_;
        float start_slope_ = 1.0f;
        float end_slope_ = 1.0f;
        // Bit 0: slopes pending for the next keyframe; bit 1: the last segment was sloped, so
        // the next one is too.
        std::int32_t slopes_set_ = 0;
    };

    Animation() = default;
    ~Animation();

    // Only before the first keyframe; afterwards another armature is GL::invalid_operation
    // "Animation::set_armature".
    void set_armature(const Armature &armature);

    // Each form rebuilds the curves; when that fails ("too many control keyframes") the
    // keyframe stays added. A rejected keyframe (std::invalid_argument
    // "Animation::add_keyframe": not first at time zero, earlier than the last one, a pose of
    // another armature, a uniform of another size) leaves the animation unchanged.
    void add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe);
    // Takes the keyframe once it is accepted.
    void add_keyframe_owned(const Time::TimeDelta &time, KeyFrame *keyframe);
    // The piece from the previous keyframe starts and ends with these multiples of the straight
    // line's rate of change, shaped by two control keyframes made for it; GL::invalid_operation
    // "Animation::add_keyframe" right after a control keyframe, std::invalid_argument for
    // slopes that are not finite or that put the control keyframes beyond the range of float.
    void add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe, float slope);
    void add_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe, float start_slope,
                      float end_slope);
    // At the time of the last keyframe, without rebuilding the curves; GL::invalid_operation
    // without any keyframe.
    void add_control_keyframe(const KeyFrame &keyframe);
    void add_control_keyframe_owned(KeyFrame *keyframe);
    void add_event(const Time::TimeDelta &time, const std::string &name,
                   const Variant &value = Variant());
    void set_looping(bool looping) { looping_ = looping; }

    // Null until set or given by a posed keyframe.
    const Armature *get_armature() const { return armature_; }
    bool is_looping() const { return looping_; }
    // The time of the last keyframe, zero without any.
    const Time::TimeDelta &get_duration() const;
    unsigned get_n_uniforms() const { return static_cast<unsigned>(uniforms_.size()); }
    // std::out_of_range "Animation::get_uniform_name".
    const std::string &get_uniform_name(unsigned index) const;
    // key_error with the name.
    unsigned get_uniform_index(const std::string &name) const;

    const std::vector<TimedKeyFrame> &get_keyframes() const { return keyframes_; }
    const std::vector<Event> &get_events() const { return events_; }
    // The transform curves first, then uniform i at get_transform_curve_count() + i.
    const std::vector<std::unique_ptr<Curve>> &get_curves() const { return curves_; }
    unsigned get_transform_curve_count() const { return transform_curve_count_; }

private:
    using Extractor = const LinAl::Vector3 &(Transform::*)() const;

    // The core add: every check before any change; an owned keyframe becomes the animation's
    // only once accepted.
    void add_keyframe(const Time::TimeDelta &time, const KeyFrame *keyframe, bool control,
                      bool owned);
    // The sloped add: two control keyframes made from the previous keyframe and this one, then
    // this one.
    void add_keyframe(const Time::TimeDelta &time, const KeyFrame *keyframe, bool owned,
                      float start_slope, float end_slope);
    void check_keyframe(const Time::TimeDelta &time, const KeyFrame &keyframe,
                        bool control) const;
    // Room for more keyframes, so that appending them cannot fail once a keyframe is taken
    // over.
    void make_room(std::size_t count);
    void append_keyframe(const Time::TimeDelta &time, RefPtr<const KeyFrame> keyframe,
                         bool control);

    // std::logic_error "too many control keyframes" for three in a row in one curve; the
    // curves are then those of an animation without transform curves whose uniforms are zero.
    void create_curves();
    void create_target_curves(CurveTarget target, std::uint32_t mask, Extractor extractor);
    // Source: bool (const KeyFrame &, LinAl::Vector<double, N> &value), false when the
    // keyframe does not give this curve a value.
    template <unsigned N, typename Source>
    void create_curve(CurveTarget target, int component, const Source &source);
    template <typename Source>
    void create_uniform_curve(unsigned size, const Source &source);

    const Armature *armature_ = nullptr;
    std::vector<TimedKeyFrame> keyframes_;
    std::vector<Event> events_;
    bool looping_ = false;
    std::vector<UniformInfo> uniforms_;
    std::vector<std::unique_ptr<Curve>> curves_;
    std::uint32_t transform_curve_count_ = 0;
};

} // namespace Qor::GL

#endif
