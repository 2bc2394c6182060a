#include "show/resources.h"

namespace Qor::Show {

Resources::Resources()
    : DemoScene::Resources("vilkkuvuus.qdp")
{
    add_directory("pages");
    set_ui_font("vga.font", "text.tech");
}

} // namespace Qor::Show
