/*
 * Lends the launcher the app's own resources and makes the demo, which works with those same
 * resources.
 */
#include "show/program/glimmerwayapp.h"

#include "show/glimmerway.h"

namespace Qor::Show {

GlimmerwayApp::GlimmerwayApp(int argc, char **argv)
    : Launcher(argc, argv)
{}

DemoScene::Resources &GlimmerwayApp::get_resources()
{
    return resources;
}

DemoScene::Demo *GlimmerwayApp::create_demo()
{
    return new Glimmerway(window, gl_context, resources);
}

} // namespace Qor::Show
