#include "show/resources.h"

#include "show/drawables.h"

namespace Qor::Show {

Resources::Resources()
    : DemoScene::Resources("vilkkuvuus.qdp", {"pages"})
{
    set_ui_font("vga.font", "text.tech");
    // The start prompt draws with the font before the show is made.
    check_drawables(*this);
}

} // namespace Qor::Show
