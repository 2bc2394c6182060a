#include "gl/primitivetype.h"
#include "strings/lexical_error.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

TEST(PrimitiveType, ReadsTheGLNames)
{
    const std::pair<const char *, PrimitiveType> cases[] = {{"POINTS", POINTS},
                                                            {"LINES", LINES},
                                                            {"LINE_LOOP", LINE_LOOP},
                                                            {"LINE_STRIP", LINE_STRIP},
                                                            {"TRIANGLES", TRIANGLES},
                                                            {"TRIANGLE_STRIP", TRIANGLE_STRIP},
                                                            {"TRIANGLE_FAN", TRIANGLE_FAN},
                                                            {"QUADS", QUADS},
                                                            {"QUAD_STRIP", QUAD_STRIP}};
    for (const auto &[name, value] : cases)
        EXPECT_EQ(lexical_cast<PrimitiveType>(std::string(name)), value) << name;
    EXPECT_EQ(lexical_cast<PrimitiveType>(std::string("QUAD_STRIP")), 8u);
}

TEST(PrimitiveType, OtherTextsAreLexicalErrors)
{
    for (const char *text : {"quad_strip", "Triangles", "TRIANGLES ", "", "POLYGON"}) {
        try {
            lexical_cast<PrimitiveType>(std::string(text));
            ADD_FAILURE() << text;
        } catch (const lexical_error &e) {
            EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to PrimitiveType");
        }
    }
}

} // namespace
} // namespace Qor::GL
