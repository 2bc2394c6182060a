/*
 * Makes a uniquely named directory under the system's temporary one, turns names into paths inside
 * it, and writes or reads whole files there in binary, so that bytes pass unchanged.
 */
#ifndef QOR_IO_TESTDIR_H_
#define QOR_IO_TESTDIR_H_

// A fresh directory for the file tests, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Qor::IO {

class TestDir {
public:
    TestDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-io-XXXXXX").string();
        // mkdtemp puts the real name over the X's in place, so pattern is the path only after this
        // call.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TestDir() { std::filesystem::remove_all(path_); }
    TestDir(const TestDir &) = delete;
    TestDir &operator=(const TestDir &) = delete;

    std::string path(const std::string &name) const { return (path_ / name).string(); }

    std::string create(const std::string &name, const std::string &content) const
    {
        // The unnamed stream closes at the end of this statement, before the path is returned.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    std::string content(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

} // namespace Qor::IO

#endif
