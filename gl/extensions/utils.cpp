/*
 * Wraps GL's enable and disable pair as one call with a flag, and its integer queries as functions
 * that return the value.
 */
#include "gl/extensions/utils.h"

#include "gl/extensions/arb_shader_objects.h"

namespace Qor::GL {

void enable(GLenum capability)
{
    glEnable(capability);
}

void disable(GLenum capability)
{
    glDisable(capability);
}

void set_enabled(GLenum capability, bool enabled)
{
    if (enabled)
        enable(capability);
    else
        disable(capability);
}

int get_i(GLenum parameter)
{
    // Stays 0 if GL refuses the query. The parameter must yield a single integer, as there is room
    // for one.
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

int get_shader_i(unsigned shader, GLenum parameter)
{
    GLint value = 0;
    glGetShaderiv(shader, parameter, &value);
    return value;
}

int get_program_i(unsigned program, GLenum parameter)
{
    GLint value = 0;
    glGetProgramiv(program, parameter, &value);
    return value;
}

} // namespace Qor::GL
