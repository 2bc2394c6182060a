#ifndef QOR_GL_TESTING_PARSETEXT_H_
#define QOR_GL_TESTING_PARSETEXT_H_

#include "strings/fmt.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::GL::Testing {

// The enumeration member that a text reads as.
template <typename E>
E parse(const std::string &text)
{
    E value{};
    LexicalConverter(text, Fmt()) >> value;
    return value;
}

// Expects the text to be refused with "conversion of '<text>' to <type_name>".
template <typename E>
void expect_parse_error(const std::string &text, const std::string &type_name)
{
    try {
        parse<E>(text);
        ADD_FAILURE() << "'" << text << "' was read";
    } catch (const lexical_error &e) {
        EXPECT_EQ(e.what(), "conversion of '" + text + "' to " + type_name);
    }
}

} // namespace Qor::GL::Testing

#endif
