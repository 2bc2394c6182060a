#ifndef QOR_CORE_REFPTR_H_
#define QOR_CORE_REFPTR_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Qor {

// Inlined into a caller that holds two references to one object, the release of one reads to
// GCC as freeing the count word that the other still uses; the count keeps that from happening.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

// A pointer whose object is shared through a separately allocated count word. The object is
// deleted with its last reference, unless release() gave up ownership: then only the count word
// goes and the object lives on. References to one object are used by one thread at a time.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}

    // Owns the object from the call on: when its count cannot be allocated, the object is
    // deleted before the exception passes, as std::shared_ptr does. A null object gives a null
    // pointer.
    explicit RefPtr(T *object)
        : data_(object)
    {
        if (!object)
            return;
        try {
            count_ = new std::uint32_t(1);
        } catch (...) {
            delete object;
            throw;
        }
    }

    // A reference that never deletes the object, as if release() had been called; for objects
    // that live elsewhere. Unlike release() after the owning constructor, a failed allocation
    // of the count leaves the object alone.
    static RefPtr unowned(T *object)
    {
        RefPtr ref;
        if (object) {
            ref.count_ = new std::uint32_t(not_owned | 1);
            ref.data_ = object;
        }
        return ref;
    }

    RefPtr(const RefPtr &other)
        : data_(other.data_)
        , count_(other.count_)
    {
        acquire();
    }

    template <typename U>
    requires std::convertible_to<U *, T *> RefPtr(const RefPtr<U> &other)
        : data_(other.data_)
        , count_(other.count_)
    {
        acquire();
    }

    RefPtr(RefPtr &&other) noexcept
        : data_(std::exchange(other.data_, nullptr))
        , count_(std::exchange(other.count_, nullptr))
    {}

    ~RefPtr() { drop(); }

    // The new reference is taken before the old one is dropped, so that assigning a reference
    // to the same object never frees it.
    RefPtr &operator=(const RefPtr &other)
    {
        RefPtr(other).swap(*this);
        return *this;
    }

    template <typename U>
    requires std::convertible_to<U *, T *> RefPtr &operator=(const RefPtr<U> &other)
    {
        RefPtr(other).swap(*this);
        return *this;
    }

    RefPtr &operator=(RefPtr &&other) noexcept
    {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }

    // Owns a new object as RefPtr(object) does; when that fails, the object already held is
    // kept as it is.
    RefPtr &operator=(T *object)
    {
        if (object != data_)
            RefPtr(object).swap(*this);
        return *this;
    }

    // Gives up ownership for this and every other reference to the object, which the last
    // reference will then leave alone.
    T *release()
    {
        if (count_)
            *count_ |= not_owned;
        return data_;
    }

    // Takes ownership back for this and every other reference to the object, which the last
    // reference will then delete. With unowned(), a caller keeps an object until the work that
    // shares it has succeeded, and hands it over without a step that can fail.
    void take_ownership() noexcept
    {
        if (count_)
            *count_ &= ~not_owned;
    }

    T *get() const { return data_; }
    T *operator->() const { return data_; }
    T &operator*() const { return *data_; }
    explicit operator bool() const { return data_ != nullptr; }

    void swap(RefPtr &other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
    }

private:
    template <typename U>
    friend class RefPtr;

    static constexpr std::uint32_t not_owned = 0x80000000u;

    void acquire()
    {
        if (count_)
            ++*count_;
    }

    void drop()
    {
        if (!count_)
            return;
        std::uint32_t remaining = --*count_;
        if (remaining == 0) {
            delete data_;
            delete count_;
        } else if (remaining == not_owned) {
            delete count_;
        }
        data_ = nullptr;
        count_ = nullptr;
    }

    T *data_ = nullptr;
    std::uint32_t *count_ = nullptr;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace Qor

#endif
