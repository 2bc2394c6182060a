#ifndef QOR_CORE_BACKTRACE_H_
#define QOR_CORE_BACKTRACE_H_

#include <list>
#include <ostream>
#include <string>

namespace Qor::Debug {

// A captured call stack, innermost call first.
class Backtrace {
public:
    struct StackFrame {
        const void *address;
        std::string object; // file of the loaded object holding the address, or "<unknown>"
        std::string symbol; // demangled nearest symbol; empty when none is known

        // The frame of a return address, named by the dynamic loader.
        static StackFrame resolve(const void *address);
    };
    using Frames = std::list<StackFrame>;

    // The call stack of the calling point, at most max_frames deep.
    static Backtrace create();

    const Frames &get_frames() const { return frames_; }
    void clear() noexcept { frames_.clear(); }

    static constexpr int max_frames = 50;

private:
    Frames frames_;
};

// "address[ in symbol] from object"
std::ostream &operator<<(std::ostream &stream, const Backtrace::StackFrame &frame);
// One frame per line.
std::ostream &operator<<(std::ostream &stream, const Backtrace &backtrace);

} // namespace Qor::Debug

#endif
