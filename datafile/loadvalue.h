/*
 * Fills data members of an object straight from a statement, with no member function in between.
 * Both execute() overloads check the argument count and pass their source to store(), which finds
 * the object's loader, converts the arguments and assigns them. Values come from ArgumentType,
 * while pointer members are looked up by name in the loader's collection. Argument n belongs to
 * the n-th member pointer given to the constructor.
 */
#ifndef QOR_DATAFILE_LOADVALUE_H_
#define QOR_DATAFILE_LOADVALUE_H_

#include "datafile/argumentstore.h"
#include "datafile/argumenttype.h"
#include "datafile/invalid_signature.h"
#include "datafile/loaderaction.h"
#include "datafile/statement.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Qor::DataFile {

// Stores a statement's arguments into data members of the loaded object, which it reaches
// through the object's loader class T::Loader. A pointer member names an item of that loader's
// collection.
template <typename T, typename... V>
class LoadValue : public LoaderAction {
public:
    explicit LoadValue(V T::*...members)
        : members_(members...)
    {}

    void execute(Loader &loader, const Statement &st) const override
    {
        // The conversions index the arguments unchecked, so a wrong count has to stop here.
        if (st.args.size() != sizeof...(V))
            throw invalid_signature(st.keyword, st.get_signature());
        store(loader, st.args, std::index_sequence_for<V...>());
    }

    void execute(Loader &loader, const ArgumentStore &args) const override
    {
        if (args.info.signature.size() != sizeof...(V))
            throw invalid_signature(args.info.keyword, args.info.signature);
        store(loader, args, std::index_sequence_for<V...>());
    }

    std::string get_signature() const override
    {
        return (std::string() + ... + ArgumentType<V>::signature());
    }

private:
    using OwnerLoader = typename T::Loader;

    static_assert((!is_list_argument<V> && ...), "lists are taken by member functions only");

    // Every value is converted before the first is stored, so a failure changes nothing.
    template <typename Source, std::size_t... I>
    void store(Loader &loader, const Source &source, std::index_sequence<I...>) const
    {
        OwnerLoader &owner = loader_as<OwnerLoader>(loader);
        // Braces fix the order of conversion from left to right. With two members, a failure in
        // the second conversion leaves the first member with its old value too.
        std::tuple<V...> values{convert<V>(owner, source, I)...};
        T &obj = owner.get_object();
        ((obj.*std::get<I>(members_) = std::move(std::get<I>(values))), ...);
    }

    template <typename M>
    static M convert(OwnerLoader &owner, const std::vector<Value> &args, std::size_t n)
    {
        // The argument of a pointer member is the item's name, not a value of the member's own
        // type.
        if constexpr (std::is_pointer_v<M>)
            return item<M>(owner, args[n].value.value<std::string>());
        else
            return ArgumentType<M>::from(args[n]);
    }

    template <typename M>
    static M convert(OwnerLoader &owner, const ArgumentStore &args, std::size_t n)
    {
        if constexpr (std::is_pointer_v<M>)
            return item<M>(owner, args.text(n));
        else
            return ArgumentType<M>::from(args, static_cast<unsigned>(n));
    }

    template <typename M>
    static M item(OwnerLoader &owner, const std::string &name)
    {
        // The lookup uses the type pointed to, and the member receives the plain address, so the
        // loaded object does not own the item.
        return &owner.get_collection().template get<std::remove_pointer_t<M>>(name);
    }

    // Kept in the order of V, which store() relies on to pair each member with its value.
    std::tuple<V T::*...> members_;
};

template <typename T, typename V0>
using LoadValue1 = LoadValue<T, V0>;
template <typename T, typename V0, typename V1>
using LoadValue2 = LoadValue<T, V0, V1>;

} // namespace Qor::DataFile

#endif
