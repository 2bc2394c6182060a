#ifndef QOR_DATAFILE_LOADERACTION_H_
#define QOR_DATAFILE_LOADERACTION_H_

#include <string>
#include <typeinfo>

namespace Qor::DataFile {

class ArgumentStore;
class Loader;
struct Statement;

// What a loader does with the statements of one keyword and argument signature.
class LoaderAction {
public:
    virtual ~LoaderAction() = default;

    // Acts on a parsed statement.
    virtual void execute(Loader &loader, const Statement &st) const = 0;
    // Acts on the arguments of a binary statement loaded directly.
    virtual void execute(Loader &loader, const ArgumentStore &args) const = 0;
    // The signature accepted: one letter per argument, or a letter and "*" for any number.
    virtual std::string get_signature() const = 0;

protected:
    // The loader as the class L that the action was made for. When L is the loader's own
    // class, the complete object is the L, which saves the search of the class hierarchy that
    // would cost more than many actions do (the base may be virtual, so no static_cast).
    template <typename L, typename Base>
    static L &loader_as(Base &loader)
    {
        if (typeid(loader) == typeid(L))
            return *static_cast<L *>(dynamic_cast<void *>(&loader));
        return dynamic_cast<L &>(loader);
    }
};

} // namespace Qor::DataFile

#endif
