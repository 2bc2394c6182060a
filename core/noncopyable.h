#ifndef QOR_CORE_NONCOPYABLE_H_
#define QOR_CORE_NONCOPYABLE_H_

namespace Qor {

// Base of classes that own something that cannot be duplicated.
class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable &) = delete;
    NonCopyable &operator=(const NonCopyable &) = delete;
};

} // namespace Qor

#endif
