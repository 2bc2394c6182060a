#ifndef QOR_DATAFILE_DERIVEDOBJECTLOADER_H_
#define QOR_DATAFILE_DERIVEDOBJECTLOADER_H_

#include <utility>

namespace Qor::DataFile {

// The loader of a class T derived from a class whose loader is B: B's keywords stay, and the
// keywords added here reach T's own members.
template <typename T, typename B>
class DerivedObjectLoader : public B {
public:
    // Further arguments (a collection) go to B.
    template <typename... Args>
    explicit DerivedObjectLoader(T &o, Args &&...args)
        : B(o, std::forward<Args>(args)...)
        , obj(&o)
    {}

    T &get_object() const { return *obj; }

protected:
    T *obj;
};

} // namespace Qor::DataFile

#endif
