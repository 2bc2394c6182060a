#include "demoscene/shaderlib.h"

#include "datafile/builtinsource.h"

namespace Qor::DemoScene {

namespace {

// The picture moves towards the colour by the colour's alpha, in all four channels.
const char fade_glsl[] = R"(import postprocess;

uniform vec4 color;

#pragma QOR stage(fragment)
void main()
{
	frag_color = mix(texture(source, texcoord), color, color.a);
}
)";

// One layer of noise per frame scales the colour between 1-strength and 1. The noise is
// stored at twice its resolution, so coarseness is halved by the effect.
const char filmgrain_glsl[] = R"(import postprocess;

uniform sampler2DArray grain;
uniform GrainParams
{
	float coarseness;
	float strength;
};
uniform int grain_layer;

#pragma QOR stage(fragment)
void main()
{
	vec2 size = vec2(textureSize(grain, 0).xy);
	float g = texture(grain, vec3(gl_FragCoord.xy/size/coarseness, float(grain_layer))).r;
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*mix(1.0, g, strength), incoming.a);
}
)";

// Optical vignetting (the share of the aperture disc, radius optical.y, that a barrel at
// distance optical.x cuts off) times the natural cos^4 falloff.
const char vignette_glsl[] = R"(import postprocess;

uniform Vignette
{
	vec2 coord_scale;
	vec4 optical;
	vec2 optical_range;
	float natural;
};

#pragma QOR stage(fragment)
void main()
{
	vec2 r = (texcoord*2.0-1.0)*coord_scale;
	float r2 = dot(r, r);
	float optical_factor = 1.0;
	if(r2>=optical_range.y)
		optical_factor = 0.0;
	else if(r2>=optical_range.x)
	{
		float d = sqrt(r2)-optical.x;
		optical_factor = (optical.z*acos(d/optical.y)-sqrt(optical.z-d*d)*d)/optical.w;
	}
	float c = 1.0/(1.0+r2*natural);
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*optical_factor*c*c, incoming.a);
}
)";

} // namespace

void init_shaderlib(DataFile::BuiltinSource &source)
{
    source.add_object("fade.glsl", fade_glsl);
    source.add_object("filmgrain.glsl", filmgrain_glsl);
    source.add_object("vignette.glsl", vignette_glsl);
}

} // namespace Qor::DemoScene
