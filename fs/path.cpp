/*
 * Builds the normalised text one component at a time and records where its separators stand.
 * Parsing and joining both feed add_component, which resolves "." and ".." against what is already
 * there, so the text is normalised after every step. The text and the separator list must change
 * together, since component() cuts its pieces out of the one by the positions in the other.
 */
#include "fs/path.h"

#include <ostream>
#include <stdexcept>

namespace Qor::FS {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

// Steps read the path again, so it must outlive the iterator.
Path::Iterator::Iterator(const Path &path, unsigned position)
    : path_(&path)
{
    move_to(position);
}

// The component is copied before anything else changes, and a copy that throws leaves the
// string as it was: a step that throws leaves the iterator where it was.
void Path::Iterator::move_to(unsigned position)
{
    const bool end = position >= path_->size();
    if (end)
        current_.clear();
    else
        current_.assign(path_->component(position));
    position_ = position;
    end_ = end;
}

Path::Iterator &Path::Iterator::operator++()
{
    move_to(position_ + 1);
    return *this;
}

Path::Iterator Path::Iterator::operator++(int)
{
    Iterator old = *this;
    ++*this;
    return old;
}

Path::Iterator &Path::Iterator::operator--()
{
    move_to(position_ - 1);
    return *this;
}

Path::Iterator Path::Iterator::operator--(int)
{
    Iterator old = *this;
    --*this;
    return old;
}

Path::Path(const std::string &text)
{
    parse(text);
}

Path::Path(const char *text)
{
    parse(text);
}

void Path::parse(std::string_view text)
{
    std::size_t begin = 0;
    if (!text.empty() && is_separator(text[0])) {
        add_component("/");
        begin = 1;
    }
    // Empty stretches are skipped, so "a//b/" is stored as "./a/b".
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        if (end > begin)
            add_component(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

unsigned Path::size() const
{
    if (text_.empty())
        return 0;
    // The root alone has one entry in separators_, as "/usr" does, so counting entries would give
    // two.
    if (text_ == "/")
        return 1;
    return separators_.size() + 1;
}

std::string_view Path::component(unsigned i) const
{
    if (i == 0 && is_absolute())
        return "/";
    // In "/usr/bin" the separators are 0 and 4, so component 1 runs from 1 to 4, "usr".
    std::size_t begin = i == 0 ? 0 : separators_[i - 1] + 1;
    std::size_t end = i < separators_.size() ? separators_[i] : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

void Path::add_component(std::string_view component)
{
    if (component == "/" || component == "\\") {
        text_ = "/";
        separators_.assign(1, 0);
    } else if (component == "..")
        add_parent();
    else if (component == ".") {
        if (text_.empty())
            text_ = ".";
    } else
        add_name(component);
}

// Works on the text alone: "/a/.." becomes "/", whatever a links to. At the root ".." changes
// nothing, and a path that already climbs grows from ".." to "../..".
void Path::add_parent()
{
    if (text_.empty() || text_ == ".")
        text_ = "..";
    else if (text_ == "/")
        return;
    else if (component(size() - 1) == "..") {
        separators_.push_back(text_.size());
        text_ += "/..";
    } else
        remove_last_component();
}

void Path::add_name(std::string_view name)
{
    // A relative path with names starts with ".", so "a" is stored as "./a" with a separator at 1.
    // After the root none is added, as its own entry already marks the first name.
    if (text_.empty())
        text_ = ".";
    if (text_ != "/") {
        separators_.push_back(text_.size());
        text_ += '/';
    }
    text_ += name;
}

void Path::remove_last_component()
{
    if (separators_.empty())
        text_ = ".";
    else if (separators_.back() == 0)
        text_ = "/";
    else {
        text_.erase(separators_.back());
        separators_.pop_back();
    }
}

std::string Path::operator[](int i) const
{
    // With three components, -1 becomes 2, while 3 and -4 throw; an empty path throws for every
    // index.
    int count = size();
    if (i < -count || i >= count)
        throw std::invalid_argument("Path::operator[]");
    return std::string(component(i < 0 ? i + count : i));
}

Path Path::subpath(int start, int count) const
{
    Path result;
    Iterator it = begin();
    for (int i = 0; i < start && it != end(); ++i)
        ++it;
    // Taken from past the root, the piece is relative: subpath(1, 2) of "/usr/share/x" gives
    // "./usr/share".
    for (int i = 0; i < count && it != end(); ++i, ++it)
        result /= Path(*it);
    return result;
}

Path &Path::operator=(const Path &other)
{
    // The copy is made first and the move cannot throw, so text_ and separators_ never come from
    // different paths.
    if (this != &other)
        *this = Path(other);
    return *this;
}

Path &Path::operator/=(const Path &other)
{
    if (other.is_absolute())
        return *this = other;
    // A copy keeps p /= p from walking the path it changes.
    if (&other == this)
        return *this /= Path(other);
    // Room for the most that the components can add (a separator each, and the text's "." or
    // ".." ahead of them) is made first: adding them then needs no memory and cannot stop
    // half way.
    text_.reserve(text_.size() + other.text_.size() + 2);
    separators_.reserve(separators_.size() + other.size());
    for (unsigned i = 0; i < other.size(); ++i)
        add_component(other.component(i));
    return *this;
}

Path operator/(const Path &a, const Path &b)
{
    Path result = a;
    result /= b;
    return result;
}

std::ostream &operator<<(std::ostream &stream, const Path &path)
{
    return stream << path.str();
}

} // namespace Qor::FS
