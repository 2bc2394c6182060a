// Makes the GL context of a GL fuzz target (*_glfuzz.cpp), once per process, before the first
// input; the target defines LLVMFuzzerTestOneInput as any other. The context follows the
// environment as in the GL tests (QOR_TEST_GL_PROFILE, QORGL_FORCE_VERSION, ...).

#include "gl/extensions/testing/glwindow.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::getenv("DISPLAY")) {
        std::fputs("A GL fuzz target needs an X display: run it under xvfb-run -a.\n", stderr);
        std::exit(1);
    }
    try {
        // Left to the end of the process: inputs may run until exit.
        static Qor::GL::Testing::GLWindow window;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "No GL context: %s\n", e.what());
        std::exit(1);
    }
    return 0;
}
