#ifndef QOR_DEMOSCENE_TESTUIFONT_H_
#define QOR_DEMOSCENE_TESTUIFONT_H_

// The project's data directory as a source of a collection, whose glyph font "vga.font" and
// text technique "text.tech" become the collection's ui font, for tests and test programs.

#include "datafile/directorysource.h"
#include "demoscene/resources.h"

namespace Qor::DemoScene::Test {

// Sources must outlive their collection: declare it before the collection.
class UiFont {
public:
    UiFont() { data.add_directory(QOR_SOURCE_DIR "/data", false); }

    void add_to(Resources &resources)
    {
        resources.add_source(data);
        resources.set_ui_font("vga.font", "text.tech");
    }

private:
    DataFile::DirectorySource data;
};

} // namespace Qor::DemoScene::Test

#endif
