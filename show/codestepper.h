#ifndef QOR_SHOW_CODESTEPPER_H_
#define QOR_SHOW_CODESTEPPER_H_

namespace Qor::Show {

class CodeContent;

// Walks a code content's listing in time: each step lasts the content's step duration rounded
// to a whole number of step intervals, and at least one, so that steps fall on a grid.
class CodeStepper {
public:
    // The content's walk from iteration 0, line 0; null stops stepping. Not owned.
    void set_content(CodeContent *content);
    CodeContent *get_content() const { return content_; }

    // In beats; std::invalid_argument "CodeStepper::set_interval" unless positive and finite.
    void set_interval(float interval);
    float get_interval() const { return interval_; }

    // The first step comes one unrounded step duration after the beat.
    void start(float beat);
    // Whether a content is set and its next step is due at the beat.
    bool is_due(float beat) const { return content_ && beat >= next_step_; }

    // One step: the content moves on, on_step(iteration, line, beat of the step) runs, then the
    // next step is scheduled. Nothing without a content.
    template <typename OnStep>
    void step(OnStep &&on_step)
    {
        if (!content_)
            return;
        advance();
        on_step(iteration_, line_, next_step_);
        schedule_next();
    }

    unsigned get_iteration() const { return iteration_; }
    unsigned get_line() const { return line_; }
    float get_next_step() const { return next_step_; }

private:
    void advance();
    void schedule_next();

    CodeContent *content_ = nullptr;
    unsigned iteration_ = 0;
    unsigned line_ = 0;
    float next_step_ = 0;
    float interval_ = 1.0f / 30;
};

} // namespace Qor::Show

#endif
