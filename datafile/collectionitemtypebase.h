#ifndef QOR_DATAFILE_COLLECTIONITEMTYPEBASE_H_
#define QOR_DATAFILE_COLLECTIONITEMTYPEBASE_H_

#include "core/noncopyable.h"
#include "core/variant.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::DataFile {

class Collection;
class Loader;
class Parser;

// One kind of item that a collection holds: its keyword in collection files, the file-name
// endings of its files and the base classes through which its items can be fetched.
class CollectionItemTypeBase : private NonCopyable {
public:
    class ExtractorBase {
    public:
        virtual ~ExtractorBase() = default;
    };

    // Gives the item held in a Variant as a B*.
    template <typename B>
    class Extractor : public ExtractorBase {
    public:
        virtual B *extract(const Variant &var) const = 0;
    };

    CollectionItemTypeBase() = default;
    virtual ~CollectionItemTypeBase();

    // other is an item type of the same class.
    virtual bool is_same_type(const CollectionItemTypeBase &other) const = 0;
    // var holds an item of this type; false when empty.
    virtual bool check_item_type(const Variant &var) const = 0;
    // Makes the keyword a statement of a collection file.
    virtual void add_to_loader(Loader &loader) const = 0;
    virtual bool can_create() const = 0;
    // Makes the item with the creator and stores it, unless the creator declines the name.
    virtual void create_item(Collection &coll, const std::string &name) const = 0;
    // Makes an item from the parser's statements and stores it.
    virtual void load_item(Collection &coll, Parser &parser, const std::string &name) const = 0;

    // The first suffix comes from the keyword unless suffixes were given before it.
    void set_keyword(const std::string &k);
    // A suffix given before is not added again.
    void add_suffix(const std::string &s);
    // name ends with a suffix and is longer than it.
    bool match_name(const std::string &name) const;

    const std::string &get_keyword() const { return item_keyword; }
    const std::vector<std::string> &get_suffixes() const { return suffixes; }

    // The first extractor to base B, or null.
    template <typename B>
    const Extractor<B> *find_extractor() const
    {
        for (const auto &extractor : extractors)
            if (auto *typed = dynamic_cast<const Extractor<B> *>(extractor.get()))
                return typed;
        return nullptr;
    }

protected:
    std::string item_keyword;
    std::vector<std::string> suffixes;
    std::vector<std::unique_ptr<ExtractorBase>> extractors;
};

} // namespace Qor::DataFile

#endif
