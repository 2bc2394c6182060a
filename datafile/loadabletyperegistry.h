#ifndef QOR_DATAFILE_LOADABLETYPEREGISTRY_H_
#define QOR_DATAFILE_LOADABLETYPEREGISTRY_H_

#include "core/key_error.h"
#include "core/noncopyable.h"

#include <map>
#include <memory>
#include <string>

namespace Qor::DataFile {

// Keywords for an open family of types that the loader class L can create: each registered
// type T becomes a keyword without arguments whose action is L's member function for T, which
// F names:
//
//     struct AddAction {
//         template <typename T>
//         static auto function() { return &ActionDefLoader::add_action<T>; }
//     };
//
// A loader's constructor calls add_all so that the types registered by then become keywords.
template <typename L, typename F>
class LoadableTypeRegistry : private NonCopyable {
public:
    class TypeBase {
    public:
        explicit TypeBase(const std::string &kw)
            : keyword(kw)
        {}
        virtual ~TypeBase() = default;

        virtual void add_to_loader(L &loader) const = 0;

        const std::string keyword;
    };

    template <typename T>
    class RegisteredType : public TypeBase {
    public:
        using TypeBase::TypeBase;

        void add_to_loader(L &loader) const override
        {
            loader.add(this->keyword, F::template function<T>());
        }
    };

    // key_error with the keyword when it is registered already.
    template <typename T>
    void register_type(const std::string &keyword)
    {
        if (types_.count(keyword))
            throw key_error(keyword);
        types_.emplace(keyword, std::make_unique<RegisteredType<T>>(keyword));
    }

    // Adds the keyword of every registered type, in keyword order.
    void add_all(L &loader) const
    {
        for (const auto &entry : types_)
            entry.second->add_to_loader(loader);
    }

private:
    std::map<std::string, std::unique_ptr<TypeBase>> types_;
};

} // namespace Qor::DataFile

#endif
