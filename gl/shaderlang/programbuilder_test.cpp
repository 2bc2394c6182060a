/*
 * Checks the parsing of definitions, the resolution of names and the generated sources as plain
 * text, without a GL context: the features used here are given their legacy mode explicitly
 * instead of asking for it. The constructor of ProgramBuilder parses custom definitions, resolve()
 * follows the names from the shader outputs, and create_source writes a stage from the result. The
 * helper trace turns a resolution into lines such as "vertex@71", where the number is the position
 * in standard_variables. Inserting or moving a row of that table thus changes the expected traces
 * as well as the hash in the first test.
 */
#include "gl/shaderlang/programbuilder.h"

#include "core/hashing.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/shaderlang/featureletters.h"
#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/shaderlang/variableresolution.h"
#include "io/memory.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::features_from_letters;
using Variable = ProgramBuilder::StandardVariable;

// Pins the whole table by one hash over the text of its rows. An intended change to a row needs a
// new hash here, and a new row also a new count, here and in trace().
TEST(StandardVariables, TableKeepsItsRows)
{
    std::string text;
    unsigned rows = 0;
    const Variable *row = ProgramBuilder::standard_variables;
    // The closing row is recognised by its null name, and row is left pointing at it for the
    // checks below.
    for (; row->name; ++row, ++rows) {
        // Null is written as "~", so that it hashes differently from an empty string and is never
        // handed to a %s.
        auto field = [](const char *value) {
            return value ? value : "~";
        };
        text += format("%d|%s|%s|%s|%s\n", static_cast<int>(row->scope), row->name, row->type,
                       field(row->expression), field(row->flags));
    }
    EXPECT_EQ(rows, 100u);
    EXPECT_EQ(row->scope, 0);
    EXPECT_FALSE(row->type || row->expression || row->flags);
    EXPECT_EQ(hash32(text.data(), static_cast<unsigned>(text.size())), 0xe766a5ddu);
}

TEST(StandardFeatures, FlagsNameTheEffectiveFeatures)
{
    // The flags come in a fixed order whatever the order of the letters: "ce" gives "ec". Legacy
    // mode appends "g".
    const struct {
        const char *letters;
        bool legacy;
        const char *flags;
    } cases[] = {
        {"", false, ""},
        {"tmlypnfsec", false, "tmlypnfsec"},
        {"tmlypnfsec", true, "tmlypnfsecg"},
        // sky light, specular and normal map only count with lighting
        {"ypnf", false, "f"},
        {"ce", true, "ecg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(features_from_letters(c.letters, c.legacy).create_flags(), c.flags);
        // The builder must work with the same flags as the features report, since they decide
        // which rows of the table apply.
        EXPECT_EQ(ProgramBuilder(features_from_letters(c.letters, c.legacy)).get_feature_flags(),
                  c.flags);
    }
}

std::string load_features(StandardFeatures &features, const std::string &text)
{
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, "features");
    try {
        // Just data_error is turned into text; another kind of exception would fail the test.
        StandardFeatures::Loader(features).load(parser);
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
    return std::string();
}

TEST(StandardFeatures, LoaderSetsEveryField)
{
    StandardFeatures features(false);
    ASSERT_EQ(load_features(features, "texture true; material true; lighting true; max_lights 4;"
                                      " skylight true; fog true; specular true; normalmap true;"
                                      " shadow true; reflection true; clipping true;"
                                      " max_clip_planes 3; geometry true;"
                                      " custom \"uniform float k;\";"),
              "");
    // The string confirms ten switches at once. geometry has no letter in it and is checked by
    // itself.
    EXPECT_EQ(features.create_flags(), "tmlypnfsec");
    EXPECT_EQ(features.max_lights, 4u);
    EXPECT_EQ(features.max_clip_planes, 3u);
    EXPECT_TRUE(features.geometry);
    EXPECT_FALSE(features.legacy);
    EXPECT_EQ(features.custom, "uniform float k;");

    // The normal map answers to two keywords, normalmap above and normal_map here. legacy is no
    // keyword, so a file cannot choose the mode.
    ASSERT_EQ(load_features(features, "normal_map false;"), "");
    EXPECT_FALSE(features.normal_map);
    EXPECT_NE(load_features(features, "legacy true;"), "");
}

TEST(ProgramBuilder, FlagConditionsReadLeftToRight)
{
    // Traced for "!y|e" with "ly": y is present, so "!y" gives false; then "or e" finds no e and
    // the result stays false. With "lye" the last step makes it true. Letters without an operator
    // must all be present, so "mt" fails with "m" alone.
    const struct {
        const char *condition;
        const char *letters;
        bool expected;
    } cases[] = {
        {"l", "l", true},
        {"l", "", false},
        {"!l", "l", false},
        {"!e!l", "", true},
        {"!e!l", "e", false},
        {"!el", "l", true},
        {"mt", "m", false},
        {"m!t", "m", true},
        // no precedence: (not y) or e
        {"!y|e", "", true},
        {"!y|e", "ly", false},
        {"!y|e", "lye", true},
        {"y!e", "ly", true},
        // an unknown operator makes the next letter count for nothing
        {"?l", "", true},
        {"m?l", "m", true},
    };
    // The letters pass through the features first, which is why cases with y also name l: without
    // lighting, y would be dropped from the flags.
    for (const auto &c : cases) {
        SCOPED_TRACE(format("%s with %s", c.condition, c.letters));
        const ProgramBuilder builder(features_from_letters(c.letters, false));
        EXPECT_EQ(builder.evaluate_flags(c.condition), c.expected);
    }
    // A null condition holds even when no feature is on.
    EXPECT_TRUE(ProgramBuilder(StandardFeatures(false)).evaluate_flags(nullptr));
}

TEST(ProgramBuilder, NamesMatchThroughPlaceholdersAndSubscripts)
{
    const struct {
        const char *a;
        const char *b;
        int match;
        // Compared just for a match of 2. The other results have no space to report.
        const char *space;
    } cases[] = {
        {"eye_vertex", "eye_vertex", 1, ""},
        {"eye_vertex", "eye_normal", 0, ""},
        {"n_zzz_normal", "n_eye_normal", 2, "eye"},
        {"tbn_light_dir[i]", "zzz_light_dir[i]", 2, "tbn"},
        {"zzz_light_dir[i]", "zzz_light_dir[i]", 1, ""},
        // placeholders on both sides, or spread over more than three characters
        {"zzz_a", "eyezzz", 0, ""},
        {"zbc_zzz", "abc_def", 0, ""},
        {"zzzz_a", "eyes_a", 0, ""},
        {"zbcz", "abcd", 0, ""},
        {"rgb_light_diffuse[i]", "rgb_light_diffuse", 3, ""},
        {"light_sources", "light_sources[i]", 3, ""},
        {"LightSourceParameters[MAX_LIGHTS]", "LightSourceParameters", 3, ""},
        {"shadow", "shadow2D", 0, ""},
        {"", "", 1, ""},
        {"", "[i]", 3, ""},
        // the other side ends within the placeholder's three characters
        {"xz", "xq", 2, "q"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(format("%s and %s", c.a, c.b));
        // Reset for each case, so that a pointer from an earlier case cannot be mistaken for a
        // result.
        const char *space = nullptr;
        EXPECT_EQ(ProgramBuilder::name_match(c.a, c.b, &space), c.match);
        if (c.match == 2) {
            // The pointer leads into the other name and is not terminated after the space: for
            // "n_eye_normal" it reads "eye_normal". At most three characters are therefore taken,
            // or fewer where the name ends sooner, as with "q".
            EXPECT_EQ(std::string(space, strnlen(space, 3)), c.space);
        }
    }
    EXPECT_STREQ(ProgramBuilder::unqualified_name("Lighting::light_sources"), "light_sources");
    EXPECT_STREQ(ProgramBuilder::unqualified_name("A::B::c"), "c");
    EXPECT_STREQ(ProgramBuilder::unqualified_name("vertex"), "vertex");
}

std::vector<std::string> identifiers(const char *text)
{
    std::vector<std::string> found;
    // parse_identifier keeps its place in these two variables. Both must start at 0 and stay
    // untouched between calls, since each search goes on from the identifier found last.
    unsigned start = 0;
    unsigned length = 0;
    while (ProgramBuilder::parse_identifier(text, start, length))
        found.emplace_back(text + start, length);
    return found;
}

TEST(ProgramBuilder, IdentifiersSkipMembersAndKeepLetterSubscripts)
{
    using Names = std::vector<std::string>;
    // Functions and type constructors such as texture2D and vec4 are reported like variables, so a
    // caller has to tell them apart. Digits begin no identifier, which is why "1.0+2.5" yields
    // nothing.
    const struct {
        const char *text;
        Names names;
    } cases[] = {
        {"", {}},
        {"1.0+2.5", {}},
        {"vec4(1.0)", {"vec4"}},
        {"light_sources[i].position.xyz", {"light_sources[i]"}},
        {"material.diffuse.a*diffuse_sample.a", {"material", "diffuse_sample"}},
        {"texture2D(normal_map, texture_coord).xyz*2.0-1.0",
         {"texture2D", "normal_map", "texture_coord"}},
        // only "[]" and one letter belong to the identifier
        {"a[] b[0] c[ij] d[i]", {"a[]", "b", "c", "ij", "d[i]"}},
        {"_x1+y_2", {"_x1", "y_2"}},
        // a digit ends a member name
        {"a.x2y", {"a", "y"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(identifiers(c.text), c.names);
    }
}

TEST(ProgramBuilder, ParsesCustomDefinitions)
{
    StandardFeatures features(false);
    // Covers loose formatting: leading blanks, an empty definition between two semicolons, tabs
    // and newlines, and "=" without blanks around it.
    features.custom = "  uniform vec4 Tint::tint;;\tattribute vec3 weight = gl_Color.rgb;\n"
                      "fragment vec4 frag_color=tint * shade(weight) ;"
                      " function vec4 shade (vec3 w, float k) extra;";
    const ProgramBuilder builder(features);
    // An expression keeps its trailing blank. A function has its argument list as its expression,
    // and the word after the closing parenthesis is dropped. The fragment output gets the flag
    // "o", while the other definitions get no condition.
    const struct {
        ProgramBuilder::VariableScope scope;
        const char *type;
        const char *name;
        const char *expression;
        const char *flags;
    } expected[] = {
        {ProgramBuilder::UNIFORM, "vec4", "Tint::tint", nullptr, nullptr},
        {ProgramBuilder::ATTRIBUTE, "vec3", "weight", "gl_Color.rgb", nullptr},
        {ProgramBuilder::FRAGMENT, "vec4", "frag_color", "tint * shade(weight) ", "o"},
        {ProgramBuilder::FUNCTION, "vec4", "shade", "vec3 w, float k", nullptr},
    };
    // The strings point into text owned by the builder, so the builder must outlive their use.
    const auto &variables = builder.get_custom_variables();
    // An assertion, because the loop below indexes expected by the position in variables.
    ASSERT_EQ(variables.size(), std::size(expected));
    // Shows null as a visible word, so that a missing expression is not taken for an empty one.
    auto text = [](const char *value) {
        return std::string(value ? value : "<null>");
    };
    for (std::size_t i = 0; i < variables.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(variables[i].scope, expected[i].scope);
        EXPECT_EQ(text(variables[i].type), expected[i].type);
        EXPECT_EQ(text(variables[i].name), expected[i].name);
        EXPECT_EQ(text(variables[i].expression), text(expected[i].expression));
        EXPECT_EQ(text(variables[i].flags), text(expected[i].flags));
    }
}

std::string definition_error(const std::string &custom)
{
    StandardFeatures features(false);
    features.custom = custom;
    try {
        // Malformed definitions are refused here in the constructor, circular and too deeply
        // nested ones in resolve(). One try block around both lets the tests share this helper.
        ProgramBuilder builder(features);
        builder.resolve();
    } catch (const invalid_variable_definition &e) {
        return e.what();
    }
    // A word instead of an empty string, so a table of cases can list valid definitions beside
    // refused ones.
    return "accepted";
}

TEST(ProgramBuilder, RefusesMalformedCustomDefinitions)
{
    // The message quotes the offending part: the whole definition when its semicolon is missing,
    // the first word when that is no known scope. A blank must separate a function's name from its
    // arguments, or "f(vec3" is read as the name.
    const struct {
        const char *custom;
        const char *message;
    } cases[] = {
        {"uniform float a; vertex vec4 b = a ", "vertex vec4 b = a "},
        {"  varying vec4 v;", "varying"},
        {"vertex vec4 v =  ;", "no expression"},
        {"fragment vec4 v;", "no expression"},
        {"function vec4 f (vec3 x) = x;", "function with expression"},
        {"function vec4 f;", "no argument list"},
        {"function vec4 f (vec3 x;", "no argument list"},
        {"function vec4 f(vec3 x);", "invalid name f(vec3"},
        {"uniform vec4;", "incomplete declaration"},
        {" = 1.0;", "incomplete declaration"},
        {"uniform vec4 a+b;", "invalid name a+b"},
        {"uniform vec4 ::a;", "invalid name ::a"},
        {"uniform vec4 A::[i];", "invalid name A::[i]"},
        {"uniform vec4[ a;", "invalid type vec4["},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.custom);
        EXPECT_EQ(definition_error(c.custom), c.message);
    }
}

TEST(ProgramBuilder, RefusesDefinitionsThatReferToThemselves)
{
    // In the third case frag_color needs a, a needs b and c, and b needs a again. The error names
    // a, where the cycle closes, and not frag_color, from which it was reached. The fourth is a
    // plain chain from frag_color over a to b and has no cycle.
    const struct {
        const char *custom;
        const char *message;
    } cases[] = {
        {"fragment vec4 frag_color = frag_color*0.5;", "circular definition of frag_color"},
        // through the table: frag_color, incoming_color, basic_color
        {"fragment vec4 basic_color = vec4(frag_color.rgb, 1.0);",
         "circular definition of frag_color"},
        {"fragment vec4 frag_color = a; fragment vec4 a = b+c; fragment vec4 c = vec4(1.0);"
         " fragment vec4 b = a;",
         "circular definition of a"},
        {"fragment vec4 frag_color = a; fragment vec4 a = b; fragment vec4 b = vec4(0.5);",
         "accepted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.custom);
        EXPECT_EQ(definition_error(c.custom), c.message);
    }

    // With a max_nesting of 256 the loop writes v0 = v1 up to v265 = v266. The names are all
    // different, so it is the depth limit and not the test for cycles that stops the resolution.
    std::string chain = "fragment vec4 frag_color = v0;";
    for (unsigned i = 0; i < ProgramBuilder::VariableResolution::max_nesting + 10; ++i)
        chain += format(" fragment vec4 v%d = v%d;", i, i + 1);
    EXPECT_EQ(definition_error(chain + " fragment vec4 v300 = vec4(1.0);"),
              "definitions nested deeper than 256");
}

TEST(ProgramBuilder, RefusesInvalidArraySizes)
{
    // A reference w[i] takes its size from the brackets of the type: "float[4]" gives 4. Without
    // brackets, with the letter N or with 0 there is no usable size. light_sources is sized by
    // max_lights instead, so 0 lights fail and 2 pass.
    const struct {
        const char *custom;
        unsigned lights;
        const char *message;
    } cases[] = {
        {"fragment vec4 frag_color = vec4(w[i]); uniform float[4] w;", 1, "accepted"},
        {"fragment vec4 frag_color = vec4(w[i]); uniform float w;", 1, "invalid array size"},
        {"fragment vec4 frag_color = vec4(w[i]); uniform float[N] w;", 1, "invalid array size"},
        {"fragment vec4 frag_color = vec4(w[i]); uniform float[0] w;", 1, "invalid array size"},
        {"fragment vec4 frag_color = light_sources[i].diffuse;", 0, "invalid array size"},
        {"fragment vec4 frag_color = light_sources[i].diffuse;", 2, "accepted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.custom);
        StandardFeatures features(false);
        features.custom = c.custom;
        features.max_lights = c.lights;
        std::string result = "accepted";
        try {
            // The resolution is discarded at once, as the cases ask just whether it is refused.
            ProgramBuilder(features).resolve();
        } catch (const invalid_variable_definition &e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.message);
    }

    // A uniform array referenced whole has no size to read.
    StandardFeatures features(false);
    features.custom = "fragment vec4 frag_color = vec4(w.x); uniform vec4[4] w[i];";
    // This error has another type than the ones caught in the loop, hence the separate check.
    EXPECT_THROW(ProgramBuilder(features).resolve(), lexical_error);
}

// The resolved variables, latest first, each with the row or custom definition that defines it.
std::vector<std::string> trace(const ProgramBuilder &builder)
{
    std::vector<std::string> lines;
    const auto resolution = builder.resolve();
    for (const auto *variable : resolution.get_resolved()) {
        const Variable *row = variable->definition;
        const Variable *table = ProgramBuilder::standard_variables;
        // A custom definition lies in another array than the table. The built-in < has no
        // specified result for such pointers, whereas std::less orders any two. The 100 is the row
        // count that TableKeepsItsRows checks, without the closing row.
        const bool in_table = std::less_equal<const Variable *>()(table, row) &&
                              std::less<const Variable *>()(row, table + 100);
        // The subtraction is reached just for rows of the table, because the difference of
        // pointers into separate arrays is undefined.
        lines.push_back(variable->resolved_name + "@" +
                        (in_table ? std::to_string(row - table) : "custom"));
    }
    return lines;
}

std::vector<std::string> trace(const StandardFeatures &features)
{
    // The temporary builder lives until the call returns, and the lines are copies that do not
    // refer to it.
    return trace(ProgramBuilder(features));
}

TEST(ProgramBuilder, ResolvesTheOutputsThroughTheTable)
{
    using Trace = std::vector<std::string>;
    // Without features frag_color comes from rows 1, 4 and 23.
    EXPECT_EQ(trace(StandardFeatures(false)),
              (Trace{"projection_matrix@86", "eye_obj_matrix@84", "vertex@71", "eye_vertex@66",
                     "gl_Position@55", "basic_color@23", "incoming_color@4", "frag_color@1"}));
    // gl_FragColor at row 0 is resolved before everything else and so stands last in the trace.
    // The remaining lines are those of the other mode.
    EXPECT_EQ(trace(StandardFeatures(true)),
              (Trace{"projection_matrix@86", "eye_obj_matrix@84", "vertex@71", "eye_vertex@66",
                     "gl_Position@55", "basic_color@23", "incoming_color@4", "frag_color@1",
                     "gl_FragColor@0"}));
    // Fog takes row 2 and pulls in its value, its coordinate and its uniforms.
    EXPECT_EQ(trace(features_from_letters("f", false)),
              (Trace{"fog_density@94", "fog_color@93", "projection_matrix@86", "eye_obj_matrix@84",
                     "vertex@71", "eye_vertex@66", "fog_coord@57", "gl_Position@55",
                     "basic_color@23", "incoming_color@4", "fog_value@3", "frag_color@2"}));
    // Clipping seeds the clip distances, sized by the clip planes.
    EXPECT_EQ(trace(features_from_letters("c", false, 1, 3)),
              (Trace{"clip_planes@96", "projection_matrix@86", "eye_obj_matrix@84", "vertex@71",
                     "eye_vertex@66", "gl_ClipDistance@56", "gl_Position@55", "basic_color@23",
                     "incoming_color@4", "frag_color@1"}));
}

TEST(ProgramBuilder, PlaceholdersTakeTheSpaceOfTheNormal)
{
    // Each entry of expected must appear among the lines, and absent in none of them. Row 50 shows
    // the placeholder at work: it yields n_eye_light_dir for "mlp" and n_tbn_light_dir for "mlpn",
    // following the normal, which comes from row 52 or row 51. In "mlye" row 48 gives
    // eye_reflect_dir directly, without the extra turn through row 10.
    const struct {
        const char *letters;
        std::vector<std::string> expected;
        const char *absent;
    } cases[] = {
        {"mlp",
         {"n_eye_normal@52", "n_eye_light_dir@50", "n_eye_half_vec@49", "eye_light_dir@61",
          "eye_incident_dir@64"},
         "tbn_"},
        {"mlpn",
         {"n_tbn_normal@51", "n_tbn_light_dir@50", "n_tbn_half_vec@49", "tbn_light_dir@60",
          "eye_light_dir@61", "tbn_incident_dir@63", "eye_tbn_matrix@65"},
         "n_eye_"},
        // the reflection is computed in the normal's space and turned into the eye's
        {"lne", {"tbn_reflect_dir@48", "eye_reflect_dir@10", "tbn_incident_dir@63"}, "n_eye_"},
        {"mlye", {"eye_reflect_dir@48", "eye_sky_dir@91", "l_skylight@31"}, "tbn_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        const std::vector<std::string> lines = trace(features_from_letters(c.letters, false, 2));
        for (const std::string &line : c.expected)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const std::string &line : lines) {
            // No placeholder may be left in a resolved name, as it would end up in the shader
            // source.
            EXPECT_EQ(line.find("zzz"), std::string::npos) << line;
            EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        }
    }
}

TEST(ProgramBuilder, SpecularSkyLightNeedsNoReflection)
{
    // Row 34 is taken when there is sky light without reflection, row 33 otherwise. That is how a
    // condition "!y|e" reads: true for "mlp" and "mlpye", false for "mlpy".
    const struct {
        const char *letters;
        const char *expected;
    } cases[] = {
        {"mlp", "rgb_illumination_specular@33"},
        {"mlpye", "rgb_illumination_specular@33"},
        {"mlpy", "rgb_illumination_specular@34"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        const std::vector<std::string> lines = trace(features_from_letters(c.letters, false));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end());
    }
}

TEST(ProgramBuilder, CustomDefinitionsStandBeforeTheirRows)
{
    using Trace = std::vector<std::string>;
    StandardFeatures features(false);
    // frag_color is taken at row 1 instead of rows 1 and 2; tint, a name the table lacks, is
    // taken at once after it.
    features.custom = "fragment vec4 frag_color = tint*basic_color; uniform vec4 Tint::tint;";
    // Fog would otherwise take row 2 and bring in fog_value, fog_coord and the fog uniforms. The
    // custom frag_color displaces that row, so none of them may appear.
    features.fog = true;
    // tint appears without its block, because resolved names leave out the qualifier "Tint::".
    EXPECT_EQ(trace(features),
              (Trace{"projection_matrix@86", "eye_obj_matrix@84", "vertex@71", "eye_vertex@66",
                     "gl_Position@55", "basic_color@23", "tint@custom", "frag_color@custom"}));
    // Written first, tint would wait for no row and resolve nothing.
    features.custom = "uniform vec4 tint; fragment vec4 frag_color = tint*basic_color;";
    // Without tint the trace is one line shorter, so frag_color moves from index 7 to index 6.
    EXPECT_EQ(trace(features)[6], "frag_color@custom");
}

TEST(ProgramBuilder, MergedPlaceholdersStayMerged)
{
    StandardFeatures features(false);
    // zzz_x is merged into eye_x, whose space it takes; the later tbn_x finds nothing left.
    features.custom = "fragment vec4 frag_color = vec4(eye_x+zzz_x, 1.0);"
                      " fragment vec3 eye_x = vec3(0.5); fragment vec3 tbn_x = vec3(2.0);";
    // Kept in a variable because the trace and the source below are both made from it.
    const ProgramBuilder builder(features);
    using Trace = std::vector<std::string>;
    // One eye_x stands for both references, and neither zzz_x nor tbn_x has a line of its own.
    EXPECT_EQ(trace(builder), (Trace{"projection_matrix@86", "eye_obj_matrix@84", "vertex@71",
                                     "eye_vertex@66", "gl_Position@55", "eye_x@custom",
                                     "frag_color@custom"}));
    // Both references must be written with the name that the merged record took.
    EXPECT_NE(builder.create_source(builder.resolve(), ProgramBuilder::FRAGMENT, true)
                  .find("\tfrag_color = vec4(eye_x+eye_x, 1.0);\n"),
              std::string::npos);
}

// Sources of the fragment stage.
std::string fragment_source(const StandardFeatures &features, bool optimize = true)
{
    // The setting has to be made before resolve() and create_source() are called. Uniform blocks
    // are on, so sources that are compared whole contain the extension line.
    ProgramBuilder builder(features);
    builder.set_optimize(optimize);
    return builder.create_source(builder.resolve(), ProgramBuilder::FRAGMENT, true);
}

TEST(ProgramBuilder, SumsOverLightsStartAtZero)
{
    // Two lights give the loop bound 2. The start value is needed because a GLSL local is
    // undefined until it is assigned, and the loop only adds to it.
    const std::string source = fragment_source(features_from_letters("mlp", false, 2));
    EXPECT_NE(source.find("\tvec3 rgb_light_diffuse = vec3(0.0);\n"
                          "\tfor(int i=0; i<2; ++i)\n"
                          "\t{\n"
                          "\t\trgb_light_diffuse += "),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("\tvec3 rgb_light_specular = vec3(0.0);\n"), std::string::npos);
}

TEST(ProgramBuilder, WithoutOptimisationOnlyAliasesAreInlined)
{
    // diffuse_sample has a single use and is still declared, as its expression is more than
    // another name. The names between it and frag_color are mere aliases and vanish. The
    // coordinate from the vertex stage arrives under the prefix "v_".
    const std::string source = fragment_source(features_from_letters("t", false), false);
    // The whole source is compared, so a change in the order of the declarations or a newline
    // after the last brace fails here.
    EXPECT_EQ(source, "#version 130\n"
                      "#extension GL_ARB_uniform_buffer_object: require\n"
                      "uniform sampler2D diffuse_map;\n"
                      "in vec2 v_texture_coord;\n"
                      "out vec4 frag_color;\n"
                      "void main()\n"
                      "{\n"
                      "\tvec4 diffuse_sample = texture(diffuse_map, v_texture_coord);\n"
                      "\tfrag_color = diffuse_sample;\n"
                      "}");
}

TEST(ProgramBuilder, FunctionPrototypesAndRenamedCalls)
{
    // Legacy mode matters here: its shadow2D returns a vec4, from which the suffix ".r" picks the
    // result, and the colour goes to gl_FragColor with the expression of frag_color written
    // inline.
    StandardFeatures features(true);
    features.shadow = true;
    // shadow2D occurs once as a call and once as a bare name, to cover both forms of renaming. The
    // parameter n_eye_normal has the name of a table variable on purpose.
    features.custom = "fragment vec4 frag_color = tone(shadow2D(shadow, vec3(0.5)), shadow2D);"
                      " function vec4 tone (float s, vec3 n_eye_normal);";
    const std::string source = fragment_source(features);
    // The blank that the definition needs before its argument list is gone in the prototype.
    EXPECT_NE(source.find("vec4 tone(float s, vec3 n_eye_normal);\n"), std::string::npos)
        << source;
    // A parameter is no use of the variable of its name.
    const std::vector<std::string> lines = trace(features);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "n_eye_normal@52"), lines.end());
    // A call gets the suffix after its parentheses; a name that is not called, the whole text.
    EXPECT_NE(source.find("gl_FragColor = tone(shadow2D(shadow, vec3(0.5)).r, shadow2D(...).r);"),
              std::string::npos)
        << source;
}

} // namespace
} // namespace Qor::GL
