#ifndef QOR_DEMOSCENE_TESTUIFONT_H_
#define QOR_DEMOSCENE_TESTUIFONT_H_

// The project's glyph font "vga.font" from the data directory as a collection's ui font, drawn
// with an unlit text technique "text.tech", for tests and test programs.

#include "datafile/builtinsource.h"
#include "datafile/directorysource.h"
#include "demoscene/resources.h"

namespace Qor::DemoScene::Test {

// Adds its sources to the collection, which it must outlive.
class UiFont {
public:
    explicit UiFont(Resources &resources)
    {
        data.add_directory(QOR_SOURCE_DIR "/data", false);
        files.add_object("text.tech", "pass \"\" { shader \"unlit.glsl\"; };");
        resources.add_source(data);
        resources.add_source(files);
        resources.set_ui_font("vga.font", "text.tech");
    }

private:
    DataFile::DirectorySource data;
    DataFile::BuiltinSource files;
};

} // namespace Qor::DemoScene::Test

#endif
