#include "show/resources.h"

#include "show/drawables.h"
#include "show/servedsubdirectories.h"

namespace Qor::Show {

Resources::Resources()
    : DemoScene::Resources("vilkkuvuus.qdp", served_subdirectories)
{
    set_ui_font("vga.font", "text.tech");
    // The start prompt draws with the font before the show is made.
    check_drawables(*this);
}

} // namespace Qor::Show
