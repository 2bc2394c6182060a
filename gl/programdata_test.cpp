/*
 * Checks how ProgramData stores, replaces, removes and copies values, and how its Loader turns
 * data-file statements into them, without building or applying a program. The setter tests fetch a
 * value by name and cast it to the class they expect, so a wrong class fails as surely as a wrong
 * number. The loader tests are tables of statement texts: load parses one into a ProgramData and
 * returns the error message, and components flattens the stored value into floats for comparison.
 */
#include "gl/programdata.h"

#include "core/key_error.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/color.h"
#include "gl/matrix.h"
#include "gl/uniformarray.h"
#include "gl/uniformmatrix.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Qor::GL {
namespace {

// The cast to a reference throws std::bad_cast when the value has another class, so a call to
// stored also checks the type. The reference points into data and ends with the value, when that
// is replaced or removed.
template <typename T>
const T &stored(const ProgramData &data, const std::string &name)
{
    return dynamic_cast<const T &>(data.get_uniform(name));
}

// V cannot be deduced, so callers name both types. get_value gives a bare pointer without a
// length, so n must not exceed the number of components: 4 for a vec4, 9 for a 3x3 matrix.
template <typename T, typename V>
std::vector<V> values_of(const T &value, unsigned n)
{
    return std::vector<V>(value.get_value(), value.get_value() + n);
}

TEST(ProgramData, SettersStoreTheirValueClasses)
{
    ProgramData data;
    // One source for several setters: uniform_matrix3 takes the first 9 floats, and uniform2_array
    // with 3 elements the first 6.
    const float f[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int n[4] = {-1, 2, -3, 4};
    data.uniform("i", 3);
    data.uniform("f", 0.5f);
    data.uniform("i3", 1, 2, 3);
    data.uniform("v4", LinAl::Vector<float, 4>(1, 2, 3, 4));
    data.uniform("color", Color(0.25f, 0.5f, 0.75f));
    data.uniform4("i4", n);
    const Matrix matrix;
    data.uniform("m4", matrix);
    data.uniform_matrix3("m3", f);
    data.uniform2_array("a2", 3, f);
    data.uniform1_array("ai", 4, n);

    EXPECT_EQ(stored<UniformScalar<int>>(data, "i").get_value(), 3);
    EXPECT_EQ(stored<UniformScalar<float>>(data, "f").get_value(), 0.5f);
    EXPECT_EQ((values_of<UniformVector<int, 3>, int>(stored<UniformVector<int, 3>>(data, "i3"), 3)),
              (std::vector<int>{1, 2, 3}));
    // The color was given without an alpha, which comes out as 1.
    EXPECT_EQ((values_of<UniformVector<float, 4>, float>(
                  stored<UniformVector<float, 4>>(data, "color"), 4)),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ((values_of<UniformVector<int, 4>, int>(stored<UniformVector<int, 4>>(data, "i4"), 4)),
              (std::vector<int>{-1, 2, -3, 4}));
    // Only the class is checked here: stored would throw if the vector had been kept as anything
    // but four floats.
    EXPECT_NO_THROW((stored<UniformVector<float, 4>>(data, "v4")));
    EXPECT_EQ((values_of<UniformMatrix<float, 4, 4>, float>(
                  stored<UniformMatrix<float, 4, 4>>(data, "m4"), 16)),
              std::vector<float>(matrix.data(), matrix.data() + 16));
    EXPECT_EQ((values_of<UniformMatrix<float, 3, 3>, float>(
                  stored<UniformMatrix<float, 3, 3>>(data, "m3"), 9)),
              std::vector<float>(f, f + 9));
    const auto &array = stored<UniformArray<UniformVector<float, 2>>>(data, "a2");
    // size counts elements, not floats: three elements of two floats each, hence the six compared
    // next.
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(std::vector<float>(array.get_values(), array.get_values() + 6),
              std::vector<float>(f, f + 6));
    EXPECT_EQ(stored<UniformArray<UniformScalar<int>>>(data, "ai").size(), 4u);

    // Sorted by character code and not by order of storing, so a2 comes before ai, and i before
    // i3.
    EXPECT_EQ(data.get_uniform_names(), (std::vector<std::string>{"a2", "ai", "color", "f", "i",
                                                                   "i3", "i4", "m3", "m4", "v4"}));
    EXPECT_THROW(data.get_uniform("missing"), key_error);
}

TEST(ProgramData, NameRules)
{
    ProgramData data;
    EXPECT_THROW(data.uniform("lights[0]", 1), std::invalid_argument);
    // The refused value already belongs to the data, so the raw new needs no cleanup here.
    EXPECT_THROW(data.uniform("lights[0]", new UniformScalar<int>(1)), std::invalid_argument);
    // An index inside the name is allowed; the rule concerns only names that end in a bracket.
    data.uniform("clip_planes[2].equation", 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(data.get_uniform_names(), std::vector<std::string>{"clip_planes[2].equation"});
}

TEST(ProgramData, ReplaceAndRemove)
{
    ProgramData data;
    data.uniform("a", 1);
    data.uniform("b", 2);
    data.uniform("c", 3);
    // The new value has another class than the old one, so it has to replace the object and cannot
    // just be written into it.
    data.uniform("a", 4.0f);
    EXPECT_EQ(stored<UniformScalar<float>>(data, "a").get_value(), 4.0f);
    data.remove_uniform("b");
    // Removing a name that was never stored does nothing and must not throw.
    data.remove_uniform("missing");
    EXPECT_EQ(data.get_uniform_names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(stored<UniformScalar<int>>(data, "c").get_value(), 3);
    // A value stored after a removal must not disturb those that stayed, so c is read once more
    // after d.
    data.uniform("d", 5);
    EXPECT_EQ(stored<UniformScalar<int>>(data, "d").get_value(), 5);
    EXPECT_EQ(stored<UniformScalar<int>>(data, "c").get_value(), 3);
}

TEST(ProgramData, CopiesAreIndependent)
{
    ProgramData data;
    data.uniform("a", 1);
    // Six floats make two elements of three. The temporary vector lives until the end of this
    // statement.
    data.uniform3_array("v", 2, std::vector<float>(6, 2.0f).data());
    ProgramData copy(data);
    data.uniform("a", 7);
    data.remove_uniform("v");
    EXPECT_EQ(stored<UniformScalar<int>>(copy, "a").get_value(), 1);
    EXPECT_EQ((stored<UniformArray<UniformVector<float, 3>>>(copy, "v").size()), 2u);

    ProgramData assigned;
    // The assignment replaces the whole content, so x must be gone from the names afterwards.
    assigned.uniform("x", 1);
    assigned = copy;
    EXPECT_EQ(assigned.get_uniform_names(), (std::vector<std::string>{"a", "v"}));
    const ProgramData &same = assigned;
    // Self-assignment through a second reference: the values must survive, which they would not if
    // the old ones were dropped before being cloned.
    assigned = same;
    EXPECT_EQ(stored<UniformScalar<int>>(assigned, "a").get_value(), 1);
    // Equal values at different addresses: the assignment cloned them instead of sharing them.
    EXPECT_NE(&assigned.get_uniform("a"), &copy.get_uniform("a"));
}

// Loads text into a new ProgramData; the error message, empty when it loaded.
std::string load(ProgramData &data, const std::string &text)
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, "data");
    // Only data_error is caught. A plain std::logic_error or the like that got past the loader
    // would fail the calling test.
    try {
        ProgramData::Loader(data).load(parser);
        return "";
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
}

// The expected components are floats even for int classes, so one table serves both; the small
// integers used convert exactly. Holding a reference to the type_info is fine because typeid
// results last until the program ends.
struct LoadCase {
    const char *text;
    const std::type_info &stored;
    std::vector<float> values; // the stored components, as floats
};

// Tries the value classes that the loader tests expect one after another, converting ints to
// float.
std::vector<float> components(const Uniform &value)
{
    // Generic over the pointer type, so the same lambda copies ints and floats; n counts
    // components.
    auto take = [](const auto *p, unsigned n) { return std::vector<float>(p, p + n); };
    if (auto *v = dynamic_cast<const UniformScalar<int> *>(&value))
        return {float(v->get_value())};
    if (auto *v = dynamic_cast<const UniformScalar<float> *>(&value))
        return {v->get_value()};
    if (auto *v = dynamic_cast<const UniformVector<int, 2> *>(&value))
        return take(v->get_value(), 2);
    if (auto *v = dynamic_cast<const UniformVector<float, 2> *>(&value))
        return take(v->get_value(), 2);
    if (auto *v = dynamic_cast<const UniformVector<int, 3> *>(&value))
        return take(v->get_value(), 3);
    if (auto *v = dynamic_cast<const UniformVector<float, 3> *>(&value))
        return take(v->get_value(), 3);
    if (auto *v = dynamic_cast<const UniformVector<int, 4> *>(&value))
        return take(v->get_value(), 4);
    if (auto *v = dynamic_cast<const UniformVector<float, 4> *>(&value))
        return take(v->get_value(), 4);
    if (auto *v = dynamic_cast<const UniformArray<UniformScalar<int>> *>(&value))
        return take(v->get_values(), v->size());
    if (auto *v = dynamic_cast<const UniformArray<UniformScalar<float>> *>(&value))
        return take(v->get_values(), v->size());
    // For arrays of vectors, size gives the elements, so it is multiplied by the vector's width:
    // two vec2 elements give four floats.
    if (auto *v = dynamic_cast<const UniformArray<UniformVector<float, 2>> *>(&value))
        return take(v->get_values(), v->size() * 2);
    if (auto *v = dynamic_cast<const UniformArray<UniformVector<float, 3>> *>(&value))
        return take(v->get_values(), v->size() * 3);
    if (auto *v = dynamic_cast<const UniformArray<UniformVector<float, 4>> *>(&value))
        return take(v->get_values(), v->size() * 4);
    // A class not listed above gives an empty list, which matches no case in the table and so
    // fails the comparison.
    return {};
}

TEST(ProgramDataLoader, Keywords)
{
    // A plain uniform takes its type from the literals: 1 2 gives ints, while 1 2.5 gives floats
    // because one of them is. Inside an array only single components have an int form, so uniform
    // 4 5 6 is a float vector there and fits after uniform 1.5 2 3, although uniform 1 2 3 outside
    // an array stores ints.
    const LoadCase cases[] = {
        {"uniform \"u\" 1;", typeid(UniformScalar<int>), {1}},
        {"uniform \"u\" 1.0;", typeid(UniformScalar<float>), {1}},
        {"uniform1i \"u\" 2;", typeid(UniformScalar<int>), {2}},
        {"uniform1f \"u\" 2;", typeid(UniformScalar<float>), {2}},
        {"uniform \"u\" 1 2;", typeid(UniformVector<int, 2>), {1, 2}},
        {"uniform \"u\" 1 2.5;", typeid(UniformVector<float, 2>), {1, 2.5f}},
        {"uniform2i \"u\" 1 2;", typeid(UniformVector<int, 2>), {1, 2}},
        {"uniform2f \"u\" 1 2;", typeid(UniformVector<float, 2>), {1, 2}},
        {"uniform \"u\" 1 2 3;", typeid(UniformVector<int, 3>), {1, 2, 3}},
        {"uniform3f \"u\" 1 2 3.5;", typeid(UniformVector<float, 3>), {1, 2, 3.5f}},
        {"uniform3i \"u\" 1 2 3;", typeid(UniformVector<int, 3>), {1, 2, 3}},
        {"uniform \"u\" 1 2 3 4;", typeid(UniformVector<int, 4>), {1, 2, 3, 4}},
        {"uniform4i \"u\" 1 2 3 4;", typeid(UniformVector<int, 4>), {1, 2, 3, 4}},
        {"uniform4f \"u\" 1 2 3 4.5;", typeid(UniformVector<float, 4>), {1, 2, 3, 4.5f}},
        {"uniform1i_array \"u\" { uniform 1; uniform1i 2; };",
         typeid(UniformArray<UniformScalar<int>>), {1, 2}},
        {"uniform1f_array \"u\" { uniform1f 1; uniform 2.5; };",
         typeid(UniformArray<UniformScalar<float>>), {1, 2.5f}},
        {"uniform2f_array \"u\" { uniform 1 2; uniform2f 3 4; };",
         typeid(UniformArray<UniformVector<float, 2>>), {1, 2, 3, 4}},
        {"uniform3f_array \"u\" { uniform3f 1 2 3; };",
         typeid(UniformArray<UniformVector<float, 3>>), {1, 2, 3}},
        {"uniform4f_array \"u\" { uniform4f 1 2 3 4; uniform4f 5 6 7 8; uniform4f 9 10 11 12; };",
         typeid(UniformArray<UniformVector<float, 4>>),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"uniform_array \"u\" { uniform 1.5 2 3; uniform 4 5 6; };",
         typeid(UniformArray<UniformVector<float, 3>>), {1.5f, 2, 3, 4, 5, 6}},
        {"uniform_array \"u\" { uniform 1; uniform1i 2; };",
         typeid(UniformArray<UniformScalar<int>>), {1, 2}},
    };
    for (const LoadCase &c : cases) {
        ProgramData data;
        // Stops the test at the first text that fails to load, since get_uniform would then throw
        // for the missing name.
        ASSERT_EQ(load(data, c.text), "") << c.text;
        const Uniform &value = data.get_uniform("u");
        // typeid on the reference yields the class of the object itself, so unlike a dynamic_cast
        // this demands an exact match.
        EXPECT_EQ(typeid(value), c.stored) << c.text;
        EXPECT_EQ(components(value), c.values) << c.text;
    }
}

TEST(ProgramDataLoader, Errors)
{
    // The first element fixes the type and size of a plain uniform_array: after 1.0 the int 2 is
    // refused, and after three components so are four. The typed keywords fix them beforehand, so
    // uniform1f_array already refuses its first element, the int 1. An array without any elements
    // has no type to take and is an error with or without braces.
    const std::pair<const char *, const char *> cases[] = {
        {"uniform1f_array \"u\" { uniform 1; };", "heterogeneous array contents"},
        {"uniform_array \"u\" { uniform 1 2 3; uniform 1 2 3 4; };",
         "heterogeneous array contents"},
        {"uniform_array \"u\" { uniform 1.0; uniform 2; };", "heterogeneous array contents"},
        {"uniform3f_array \"u\" { uniform2f 1 2; };", "heterogeneous array contents"},
        {"uniform_array \"u\" { };", "empty uniform array"},
        {"uniform3f_array \"u\";", "empty uniform array"},
        {"uniform \"u[1]\" 1;", "ProgramData::uniform"},
    };
    for (const auto &[text, message] : cases) {
        ProgramData data;
        // The cause is searched for within the message, which may hold other text around it.
        EXPECT_NE(load(data, text).find(message), std::string::npos) << text;
        // A failed statement must leave nothing behind, even when some elements of its array had
        // loaded before the error.
        EXPECT_TRUE(data.get_uniform_names().empty()) << text;
    }
    ProgramData data;
    // A string where a number belongs must be an error too, but the wording is left open.
    EXPECT_NE(load(data, "uniform \"u\" \"text\";"), "");
}

} // namespace
} // namespace Qor::GL
