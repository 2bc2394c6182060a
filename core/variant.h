#ifndef QOR_CORE_VARIANT_H_
#define QOR_CORE_VARIANT_H_

#include "core/type_mismatch.h"

#include <concepts>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Qor {

// Holds one value of any copyable type and gives it back only as exactly that type.
class Variant {
public:
    class StoreBase {
    public:
        virtual ~StoreBase() = default;
        virtual const std::type_info &type_id() const = 0;
        virtual StoreBase *clone() const = 0;
    };

    template <typename T>
    class Store : public StoreBase {
    public:
        explicit Store(const T &value)
            : value(value)
        {}
        const std::type_info &type_id() const override { return typeid(T); }
        StoreBase *clone() const override { return new Store(value); }

        T value;
    };

    Variant() = default;

    template <typename T>
    requires(!std::same_as<std::remove_cvref_t<T>, Variant> && std::copy_constructible<T>)
        Variant(const T &value)
        : store_(new Store<T>(value))
    {}

    Variant(const Variant &other)
        : store_(other.store_ ? other.store_->clone() : nullptr)
    {}
    Variant(Variant &&other) noexcept
        : store_(std::exchange(other.store_, nullptr))
    {}

    // The copy is made before the old value goes, so a throwing copy leaves this unchanged.
    Variant &operator=(const Variant &other)
    {
        Variant copy(other);
        std::swap(store_, copy.store_);
        return *this;
    }

    Variant &operator=(Variant &&other) noexcept
    {
        Variant taken(std::move(other));
        std::swap(store_, taken.store_);
        return *this;
    }

    ~Variant() { delete store_; }

    // The held value; throws type_mismatch unless it is exactly a T (no conversion is tried).
    template <typename T>
    T &value()
    {
        return store<T>().value;
    }

    template <typename T>
    const T &value() const
    {
        return const_cast<Variant *>(this)->store<T>().value;
    }

    template <typename T>
    bool check_type() const noexcept
    {
        return dynamic_cast<const Store<T> *>(store_) != nullptr;
    }

private:
    template <typename T>
    Store<T> &store()
    {
        if (auto *typed = dynamic_cast<Store<T> *>(store_))
            return *typed;
        throw type_mismatch(typeid(T), store_ ? store_->type_id() : typeid(void));
    }

    StoreBase *store_ = nullptr;
};

} // namespace Qor

#endif
