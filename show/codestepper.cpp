#include "show/codestepper.h"

#include "show/codecontent.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Show {

void CodeStepper::set_content(CodeContent *content)
{
    content_ = content;
    iteration_ = 0;
    line_ = 0;
}

void CodeStepper::set_interval(float interval)
{
    if (!(interval > 0) || !std::isfinite(interval))
        throw std::invalid_argument("CodeStepper::set_interval");
    interval_ = interval;
}

void CodeStepper::start(float beat)
{
    if (content_)
        next_step_ = beat + content_->step_duration(0, 0);
}

void CodeStepper::advance()
{
    content_->advance(iteration_, line_);
}

void CodeStepper::schedule_next()
{
    const float duration = content_->step_duration(iteration_, line_);
    const float intervals = std::round(duration / interval_);
    float next = next_step_ + (intervals < 1 ? interval_ : interval_ * intervals);
    // Far into a show an interval can vanish in the beat's precision; the walk must still
    // move on, or a tick would step forever.
    if (!(next > next_step_))
        next = std::nextafter(next_step_, std::numeric_limits<float>::infinity());
    next_step_ = next;
}

} // namespace Qor::Show
