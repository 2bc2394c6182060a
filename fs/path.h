#ifndef QOR_FS_PATH_H_
#define QOR_FS_PATH_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::FS {

// A file-system path kept in one normalised text, so that two spellings of a path compare
// equal: "/" or "/name/..." when absolute, "." or "./name/..." or a run of ".." when relative,
// single "/" separators, "." and ".." resolved as far as the text allows. Backslashes are read
// as separators.
class Path {
public:
    // Walks the components, first to last, and steps back with --. A dereference gives the
    // iterator's own copy of the component, which lives only as long as the iterator, so it
    // is declared an input iterator: std::reverse_iterator over it would read a dead copy.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string *;
        using reference = const std::string &;

        Iterator() = default;

        const std::string &operator*() const { return current_; }
        const std::string *operator->() const { return &current_; }

        Iterator &operator++();
        Iterator operator++(int);
        Iterator &operator--();
        Iterator operator--(int);

        bool operator==(const Iterator &other) const
        {
            return position_ == other.position_ && end_ == other.end_;
        }

    private:
        friend class Path;

        Iterator(const Path &path, unsigned position);
        void move_to(unsigned position);

        const Path *path_ = nullptr;
        unsigned position_ = 0;
        bool end_ = true;
        std::string current_;
    };

    Path() = default;
    Path(const std::string &text);
    Path(const char *text);
    Path(const Path &other) = default;
    Path(Path &&other) noexcept = default;
    // One that throws leaves the path as it was.
    Path &operator=(const Path &other);
    Path &operator=(Path &&other) noexcept = default;

    const std::string &str() const { return text_; }
    unsigned size() const;
    bool is_absolute() const { return !text_.empty() && text_[0] == '/'; }

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

    // Component i; a negative i counts from the end (-1 is the last).
    std::string operator[](int i) const;

    // Up to count components from start, joined into a new path.
    Path subpath(int start, int count) const;

    // An absolute other replaces this path; a relative one is added component by component.
    // One that throws leaves the path as it was.
    Path &operator/=(const Path &other);

    bool operator==(const Path &other) const { return text_ == other.text_; }
    std::strong_ordering operator<=>(const Path &other) const { return text_ <=> other.text_; }

private:
    void parse(std::string_view text);
    void add_component(std::string_view component);
    void add_parent();
    void add_name(std::string_view name);
    void remove_last_component();
    std::string_view component(unsigned i) const;

    std::string text_;
    // Position of the "/" in front of every component but the first of a relative path; an
    // absolute path's first entry is its root.
    std::vector<std::uint64_t> separators_;
};

Path operator/(const Path &a, const Path &b);

std::ostream &operator<<(std::ostream &stream, const Path &path);

} // namespace Qor::FS

#endif
