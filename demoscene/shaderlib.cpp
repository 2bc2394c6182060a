#include "demoscene/shaderlib.h"

#include "datafile/builtinsource.h"

namespace Qor::DemoScene {

namespace {

// All four channels move towards the colour by its alpha: 0 keeps the picture, 1 replaces it.
const char fade_glsl[] = R"(import postprocess;

uniform vec4 color;

#pragma QOR stage(fragment)
void main()
{
	frag_color = mix(texture(source, texcoord), color, color.a);
}
)";

// The grain is fixed to the screen's pixels, not to the picture, as grain on a projected film
// is; a new layer each frame makes it crawl. A grain value g scales the colour between
// 1-strength (g = 0) and 1 (g = 1); alpha passes.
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
	vec2 grain_size = vec2(textureSize(grain, 0).xy);
	vec2 grain_coord = gl_FragCoord.xy/grain_size/coarseness;
	float g = texture(grain, vec3(grain_coord, float(grain_layer))).r;
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*mix(1.0, g, strength), incoming.a);
}
)";

// A lens darkens towards the edges in two ways. Optical vignetting: off the axis the barrel cuts
// a chord off the aperture disc (radius optical.y, centre optical.x away); what lights the
// pixel is the share of the disc on the open side of the chord, the circular segment area
// b^2*acos(d/b) - d*sqrt(b^2-d^2) over the disc's pi*b^2. Natural vignetting: the cos^4 falloff
// of illumination, with cos^2 = 1/(1+r^2*natural).
const char vignette_glsl[] = R"(import postprocess;

uniform Vignette
{
	vec2 coord_scale;
	vec4 optical;
	vec2 optical_range;
	float natural;
};

#pragma QOR stage(fragment)
float optical_vignetting(float r2)
{
	if(r2>=optical_range.y)
		return 0.0;
	if(r2<optical_range.x)
		return 1.0;
	// Rounding must not take the chord outside the disc.
	float d = clamp(sqrt(r2)-optical.x, -optical.y, optical.y);
	return (optical.z*acos(d/optical.y)-sqrt(max(optical.z-d*d, 0.0))*d)/optical.w;
}

void main()
{
	vec2 r = vertex.xy*coord_scale;
	float r2 = dot(r, r);
	float c2 = 1.0/(1.0+r2*natural);
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*optical_vignetting(r2)*c2*c2, incoming.a);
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
