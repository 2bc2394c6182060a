#ifndef QOR_DEMOSCENE_TESTDATADIR_H_
#define QOR_DEMOSCENE_TESTDATADIR_H_

// The show's resource collection over the repository's "data" directory, built as the show
// builds it: the working directory is the repository's root while it lives.

#include "demoscene/resources.h"

#include <filesystem>
#include <memory>

namespace Qor::DemoScene::Test {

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

} // namespace Qor::DemoScene::Test

#endif
