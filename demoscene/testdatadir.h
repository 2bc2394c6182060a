#ifndef QOR_DEMOSCENE_TESTDATADIR_H_
#define QOR_DEMOSCENE_TESTDATADIR_H_

// The show's data for tests: its resource collection over the repository's "data" directory,
// and damaged copies of its files.

#include "demoscene/resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace Qor::DemoScene::Test {

// The collection built as the show builds it: the working directory is the repository's root
// while it lives.
class DataDirResources {
public:
    DataDirResources()
        : old_cwd_(std::filesystem::current_path())
    {
        std::filesystem::current_path(QOR_SOURCE_DIR);
        // The data directory is there, so the pack is never opened.
        resources_ = std::make_unique<Resources>("no-pack.qdp");
    }

    ~DataDirResources()
    {
        resources_.reset();
        std::filesystem::current_path(old_cwd_);
    }

    Resources &get() { return *resources_; }

private:
    std::filesystem::path old_cwd_;
    std::unique_ptr<Resources> resources_;
};

// A damaged copy of a file of the repository's "data" directory: the first occurrence of a
// text replaced, and the line where it starts.
struct DamagedFile {
    std::string text;
    unsigned line;
};

inline DamagedFile damaged_data_file(const std::string &name, const std::string &from,
                                     const std::string &to)
{
    std::ifstream in(QOR_SOURCE_DIR "/data/" + name, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::logic_error("damaged_data_file: no " + from + " in " + name);
    const auto line = static_cast<unsigned>(std::count(text.begin(), text.begin() + at, '\n'));
    return {text.replace(at, from.size(), to), line + 1};
}

} // namespace Qor::DemoScene::Test

#endif
