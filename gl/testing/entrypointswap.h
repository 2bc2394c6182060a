// Replaces a GL entry-point pointer for the length of a test, to count or alter calls.
#ifndef QOR_GL_TESTING_ENTRYPOINTSWAP_H_
#define QOR_GL_TESTING_ENTRYPOINTSWAP_H_

namespace Qor::GL::Testing {

template <typename F>
class EntryPointSwap {
public:
    EntryPointSwap(F &slot, F replacement)
        : slot_(slot)
        , original_(slot)
    {
        slot_ = replacement;
    }
    ~EntryPointSwap() { slot_ = original_; }
    EntryPointSwap(const EntryPointSwap &) = delete;
    EntryPointSwap &operator=(const EntryPointSwap &) = delete;

private:
    F &slot_;
    F original_;
};

} // namespace Qor::GL::Testing

#endif
