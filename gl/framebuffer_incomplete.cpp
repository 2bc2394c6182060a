/*
 * Turns a framebuffer completeness status into readable text and carries it in an exception: the
 * constructor passes the status through framebuffer_status_text, so what() holds just the reason.
 */
#include "gl/framebuffer_incomplete.h"

#include "strings/lexicalconverter.h"

namespace Qor::GL {

framebuffer_incomplete::framebuffer_incomplete(GLenum status)
    : std::runtime_error(framebuffer_status_text(status))
{
}

std::string framebuffer_status_text(GLenum status)
{
    switch (status) {
    case 0x8CD6: return "incomplete attachment";
    case 0x8CD7: return "missing attachment";
    case 0x8CD9: return "mismatched attachment dimensions";
    case 0x8CDA: return "mismatched attachment formats";
    case 0x8CDB: return "missing draw buffer attachment";
    case 0x8CDC: return "missing read buffer attachment";
    case 0x8CDD: return "unsupported";
    case 0x8D56: return "mismatched attachment sample counts";
    case 0x8DA8: return "mismatched attachment layering";
    case 0x8DA9: return "mismatched attachment layer counts";
    default: break;
    }
    // A status outside the table still gives a message, its value in hexadecimal, so the exception
    // text can be traced to a GL constant.
    LexicalConverter conv{Fmt("%#x")};
    conv << static_cast<unsigned>(status);
    return conv.get();
}

} // namespace Qor::GL
