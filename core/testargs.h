#ifndef QOR_CORE_TESTARGS_H_
#define QOR_CORE_TESTARGS_H_

// Test helper: a command line made of a program name and words separated by NUL bytes, as
// fuzz targets get them; a NUL at the end ends the last word.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Testing {

class TestArgs {
public:
    TestArgs(const std::string &program, std::string_view text)
    {
        words_.push_back(program);
        for (std::size_t begin = 0; begin < text.size();) {
            std::size_t end = text.find('\0', begin);
            if (end == std::string_view::npos)
                end = text.size();
            words_.emplace_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        for (const std::string &word : words_)
            argv_.push_back(word.c_str());
        argv_.push_back(nullptr);
    }
    TestArgs(const TestArgs &) = delete;
    TestArgs &operator=(const TestArgs &) = delete;

    int argc() const { return static_cast<int>(words_.size()); }
    // Ends with a null pointer, as main's does.
    const char **argv() { return argv_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char *> argv_;
};

} // namespace Qor::Testing

#endif
