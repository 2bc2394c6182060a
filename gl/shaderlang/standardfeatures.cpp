/*
 * Settles whether a program is written as legacy GLSL, turns the features into a string of letters
 * and binds data-file keywords to the fields. No keyword sets legacy, so loading a file leaves it
 * as a constructor or other code set it.
 */
#include "gl/shaderlang/standardfeatures.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

StandardFeatures::StandardFeatures()
    : legacy(!(get_glsl_version() >= Version(1, 30)))
{}

StandardFeatures::StandardFeatures(bool legacy_)
    : legacy(legacy_)
{}

std::string StandardFeatures::create_flags() const
{
    std::string flags;
    auto add = [&flags](bool feature, char letter) {
        if (feature)
            flags += letter;
    };
    add(texture, 't');
    add(material, 'm');
    add(lighting, 'l');
    // Skylight, specular and normal mapping count only with lighting: texture and skylight without
    // it give just "t" when not legacy. Geometry, custom and the two maximums have no letter, so
    // feature sets that differ only there give the same string.
    add(lighting && skylight, 'y');
    add(lighting && specular, 'p');
    add(lighting && normal_map, 'n');
    add(fog, 'f');
    add(shadow, 's');
    add(reflection, 'e');
    add(clipping, 'c');
    add(legacy, 'g');
    return flags;
}

StandardFeatures::Loader::Loader(StandardFeatures &features)
    : ObjectLoader<StandardFeatures>(features)
{
    add("clipping", &StandardFeatures::clipping);
    add("custom", &StandardFeatures::custom);
    add("fog", &StandardFeatures::fog);
    add("geometry", &StandardFeatures::geometry);
    add("lighting", &StandardFeatures::lighting);
    add("material", &StandardFeatures::material);
    add("max_clip_planes", &StandardFeatures::max_clip_planes);
    add("max_lights", &StandardFeatures::max_lights);
    add("normal_map", &StandardFeatures::normal_map);
    add("normalmap", &StandardFeatures::normal_map);
    add("reflection", &StandardFeatures::reflection);
    add("shadow", &StandardFeatures::shadow);
    add("skylight", &StandardFeatures::skylight);
    add("specular", &StandardFeatures::specular);
    add("texture", &StandardFeatures::texture);
}

} // namespace Qor::GL
