/*
 * Turns a parsed or directly loaded statement into a call of a loader's member function. Both
 * execute() overloads first resolve the loader to L, then either hand the whole argument list to a
 * list parameter or check the count and go through call(). There convert() picks the conversion by
 * the kind of source, and the results wait in a tuple until the function is called. The action
 * itself holds just the member pointer, so executing it changes nothing in it.
 */
#ifndef QOR_DATAFILE_LOADERFUNC_H_
#define QOR_DATAFILE_LOADERFUNC_H_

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

// Calls a member function of the loader class L with the statement's arguments, each converted
// to its parameter's type; the parameter types make the signature. A single std::vector
// parameter takes any number of arguments of its element's letter.
template <typename L, typename... A>
class LoaderFunc : public LoaderAction {
public:
    using Function = void (L::*)(A...);

    explicit LoaderFunc(Function fn)
        : fn_(fn)
    {}

    void execute(Loader &loader, const Statement &st) const override
    {
        L &target = loader_as<L>(loader);
        if constexpr (takes_list) {
            (target.*fn_)(ArgumentType<std::remove_cvref_t<A>...>::from(st.args));
        } else {
            // convert() indexes the arguments without a check, so the count must match first. The
            // letters are not compared here.
            if (st.args.size() != sizeof...(A))
                throw invalid_signature(st.keyword, st.get_signature());
            call(target, st.args, std::index_sequence_for<A...>());
        }
    }

    void execute(Loader &loader, const ArgumentStore &args) const override
    {
        L &target = loader_as<L>(loader);
        if constexpr (takes_list) {
            (target.*fn_)(ArgumentType<std::remove_cvref_t<A>...>::from(args));
        } else {
            // The signature has one letter per argument, so its length is the count: two
            // parameters need a signature of length 2.
            if (args.info.signature.size() != sizeof...(A))
                throw invalid_signature(args.info.keyword, args.info.signature);
            call(target, args, std::index_sequence_for<A...>());
        }
    }

    std::string get_signature() const override
    {
        // The fold starts from an empty string, so a function without parameters gets the empty
        // signature, and the others join their letters in parameter order.
        return (std::string() + ... + ArgumentType<std::remove_cvref_t<A>>::signature());
    }

private:
    static constexpr bool takes_list = (is_list_argument<std::remove_cvref_t<A>> || ...);
    static_assert(!takes_list || sizeof...(A) == 1, "a list must be the only parameter");
    static_assert((!std::is_pointer_v<std::remove_cvref_t<A>> && ...),
                  "collection items are looked up into data members only");

    // The arguments are converted in order (braced initialisation), before the call.
    template <typename Source, std::size_t... I>
    void call(L &target, const Source &source, std::index_sequence<I...>) const
    {
        // The tuple holds plain values without const or reference, so a parameter taken by
        // reference binds to an element that lives until the call returns.
        std::tuple<std::remove_cvref_t<A>...> values{convert<A, I>(source)...};
        std::apply([&](auto &...v) { (target.*fn_)(v...); }, values);
    }

    template <typename P, std::size_t I>
    static decltype(auto) convert(const std::vector<Value> &args)
    {
        return ArgumentType<std::remove_cvref_t<P>>::from(args[I]);
    }

    template <typename P, std::size_t I>
    static decltype(auto) convert(const ArgumentStore &args)
    {
        return ArgumentType<std::remove_cvref_t<P>>::from(args, I);
    }

    Function fn_;
};

// The number in these names is the count of parameters.
template <typename L>
using LoaderFunc0 = LoaderFunc<L>;
template <typename L, typename A0>
using LoaderFunc1 = LoaderFunc<L, A0>;
template <typename L, typename A0, typename A1>
using LoaderFunc2 = LoaderFunc<L, A0, A1>;
template <typename L, typename A0, typename A1, typename A2>
using LoaderFunc3 = LoaderFunc<L, A0, A1, A2>;
template <typename L, typename A0, typename A1, typename A2, typename A3>
using LoaderFunc4 = LoaderFunc<L, A0, A1, A2, A3>;
template <typename L, typename A0, typename A1, typename A2, typename A3, typename A4>
using LoaderFunc5 = LoaderFunc<L, A0, A1, A2, A3, A4>;

} // namespace Qor::DataFile

#endif
