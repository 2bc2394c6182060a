/*
 * Builds a feature set for tests from a string with one letter per feature. Each letter is looked
 * up in a table of member pointers and sets the flag found there; the two limits are then stored
 * whatever the letters say.
 */
#ifndef QOR_GL_SHADERLANG_FEATURELETTERS_H_
#define QOR_GL_SHADERLANG_FEATURELETTERS_H_

#include "gl/shaderlang/standardfeatures.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace Qor::GL::Testing {

// Features named by the letters of StandardFeatures::create_flags: "tmlypnfsec" has them all.
inline StandardFeatures features_from_letters(const std::string &letters, bool legacy,
                                              unsigned lights = 1, unsigned clip_planes = 1)
{
    static const std::pair<char, bool StandardFeatures::*> fields[] = {
        {'t', &StandardFeatures::texture},    {'m', &StandardFeatures::material},
        {'l', &StandardFeatures::lighting},   {'y', &StandardFeatures::skylight},
        {'p', &StandardFeatures::specular},   {'n', &StandardFeatures::normal_map},
        {'f', &StandardFeatures::fog},        {'s', &StandardFeatures::shadow},
        {'e', &StandardFeatures::reflection}, {'c', &StandardFeatures::clipping},
    };
    StandardFeatures features(legacy);
    for (char letter : letters) {
        auto field = std::find_if(std::begin(fields), std::end(fields),
                                  [letter](const auto &entry) { return entry.first == letter; });
        // A typing error in a test fails here instead of silently testing fewer features. An empty
        // string passes, and a repeated letter sets the same flag again.
        if (field == std::end(fields))
            throw std::invalid_argument("features_from_letters");
        features.*field->second = true;
    }
    features.max_lights = lights;
    features.max_clip_planes = clip_planes;
    return features;
}

} // namespace Qor::GL::Testing

#endif
