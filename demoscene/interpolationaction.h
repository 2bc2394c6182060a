#ifndef QOR_DEMOSCENE_INTERPOLATIONACTION_H_
#define QOR_DEMOSCENE_INTERPOLATIONACTION_H_

#include "demoscene/action.h"

namespace Qor::DemoScene {

// An action that moves a parameter t from 0 at its start to 1 at its end, linearly or eased in
// and out.
class InterpolationAction : public Action {
public:
    enum Mode : int { LINEAR = 0, SMOOTH = 1 };

    explicit InterpolationAction(int mode);

    void start(float start_beat, float duration) override;
    void tick(float beat, float delta) override;
    void end(float end_beat) override;

    // t in [0, 1] and its change since the previous call.
    virtual void interpolate(float t, float change);

    // The eased curve 3t^2 - 2t^3.
    static float smooth(float t);

protected:
    int mode;
    float start_beat = 0;
    float duration = 0;
};

} // namespace Qor::DemoScene

#endif
