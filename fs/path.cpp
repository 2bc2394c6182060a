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

Path::Iterator::Iterator(const Path &path, unsigned position)
    : path_(&path)
    , position_(position)
{
    update();
}

void Path::Iterator::update()
{
    end_ = position_ >= path_->size();
    current_ = end_ ? std::string() : path_->component(position_);
}

Path::Iterator &Path::Iterator::operator++()
{
    ++position_;
    update();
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
    --position_;
    update();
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

void Path::parse(const std::string &text)
{
    std::size_t begin = 0;
    if (!text.empty() && is_separator(text[0])) {
        add_component("/");
        begin = 1;
    }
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
    if (text_ == "/")
        return 1;
    return separators_.size() + 1;
}

std::string Path::component(unsigned i) const
{
    if (i == 0 && is_absolute())
        return "/";
    std::size_t begin = i == 0 ? 0 : separators_[i - 1] + 1;
    std::size_t end = i < separators_.size() ? separators_[i] : text_.size();
    return text_.substr(begin, end - begin);
}

void Path::add_component(const std::string &component)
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

void Path::add_name(const std::string &name)
{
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
    int count = size();
    if (i < -count || i >= count)
        throw std::invalid_argument("Path::operator[]");
    return component(i < 0 ? i + count : i);
}

Path Path::subpath(int start, int count) const
{
    Path result;
    Iterator it = begin();
    for (int i = 0; i < start && it != end(); ++i)
        ++it;
    for (int i = 0; i < count && it != end(); ++i, ++it)
        result /= Path(*it);
    return result;
}

Path &Path::operator/=(const Path &other)
{
    if (other.is_absolute()) {
        *this = other;
        return *this;
    }
    // A copy keeps p /= p from walking the path it changes.
    const Path appended = other;
    for (const std::string &c : appended)
        add_component(c);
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
