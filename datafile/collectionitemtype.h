/*
 * Ties a class T to the type-erased interface by which a collection handles its items. The chained
 * calls fill in a keyword, suffixes, a creator and base-class extractors; afterwards the
 * collection works through the virtual methods without knowing T. An item comes either from the
 * creator, by name, or from a parser's statements, and both ways end in Collection::add<T>. Items
 * are held in a Variant as a RefPtr<T>, which is what the type check and the extractors look for.
 */
#ifndef QOR_DATAFILE_COLLECTIONITEMTYPE_H_
#define QOR_DATAFILE_COLLECTIONITEMTYPE_H_

#include "core/refptr.h"
#include "core/variant.h"
#include "datafile/collection.h"
#include "datafile/collectionitemtypebase.h"

#include <concepts>
#include <memory>
#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// The item type of class T, set up with a chain of calls after Collection::add_type<T>().
template <typename T>
class CollectionItemType : public CollectionItemTypeBase {
public:
    // Hides the collection class that a creator belongs to, so that one pointer can hold a member
    // function of any of them.
    class CreatorBase {
    public:
        virtual ~CreatorBase() = default;
        // Null when it cannot make this name.
        virtual T *create(Collection &coll, const std::string &name) const = 0;
    };

    // A member function of the collection class Owner; std::bad_cast when used on a
    // collection that is not an Owner.
    template <typename Owner>
    class Creator : public CreatorBase {
    public:
        using Function = T *(Owner::*)(const std::string &name);

        explicit Creator(Function fn)
            : fn_(fn)
        {}

        T *create(Collection &coll, const std::string &name) const override
        {
            return (dynamic_cast<Owner &>(coll).*fn_)(name);
        }

    private:
        Function fn_;
    };

    // type_mismatch for a Variant that holds no item of class T.
    template <typename B>
    class Extractor : public CollectionItemTypeBase::Extractor<B> {
    public:
        // The pointer is borrowed: it stays good only while var or another holder keeps the item.
        B *extract(const Variant &var) const override { return var.value<RefPtr<T>>().get(); }
    };

    CollectionItemType &keyword(const std::string &k)
    {
        set_keyword(k);
        return *this;
    }

    CollectionItemType &suffix(const std::string &s)
    {
        add_suffix(s);
        return *this;
    }

    template <typename Owner>
    requires std::derived_from<Owner, Collection> CollectionItemType &
    creator(T *(Owner::*fn)(const std::string &))
    {
        // A second call replaces the creator given before.
        item_creator_ = std::make_unique<Creator<Owner>>(fn);
        return *this;
    }

    // Once for each base.
    template <typename B>
    requires std::convertible_to<T *, B *> CollectionItemType &base()
    {
        if (!find_extractor<B>())
            extractors.push_back(std::make_unique<Extractor<B>>());
        return *this;
    }

    bool is_same_type(const CollectionItemTypeBase &other) const override
    {
        // The bare class name means CollectionItemType<T> with this T, so the cast fails for an
        // item type of another class.
        return dynamic_cast<const CollectionItemType *>(&other) != nullptr;
    }

    bool check_item_type(const Variant &var) const override { return var.check_type<RefPtr<T>>(); }

    void add_to_loader(Loader &loader) const override
    {
        // A type without a keyword adds no statement, so the keyword must be set before this is
        // called.
        if (!item_keyword.empty())
            loader.add(item_keyword, &Collection::Loader::template item<T>);
    }

    bool can_create() const override { return item_creator_ != nullptr; }

    void create_item(Collection &coll, const std::string &name) const override
    {
        // Having no creator is an error, unlike a creator that returns null for a name; can_create
        // tells beforehand.
        if (!item_creator_)
            throw std::runtime_error("no creator");
        std::unique_ptr<T> item(item_creator_->create(coll, name));
        if (!item)
            return;
        // The item stays owned here until add has returned; only then is it released to the
        // collection.
        coll.add<T>(name, item.get());
        item.release();
    }

    void load_item(Collection &coll, Parser &parser, const std::string &name) const override
    {
        // Needs a T that can be made without arguments; the statements then fill it in.
        std::unique_ptr<T> item(new T());
        Collection::ItemLoader<T> loader(*item, coll);
        // Loaded before it is added, so statements that fail leave this item out of the collection
        // and the unique_ptr deletes it.
        loader.load(parser);
        coll.add<T>(name, item.get());
        item.release();
    }

private:
    std::unique_ptr<CreatorBase> item_creator_;
};

} // namespace Qor::DataFile

#endif
