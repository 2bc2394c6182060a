/*
 * Holds the sources of the built-in shader modules as text and registers them by file name in a
 * process-wide source. Modules build on each other through import lines: the post-processing
 * effects share the full-window vertex stage of postprocess, while the surface shaders share the
 * inputs of qor_interface and the steps of vertex_transform. In the vertex stages,
 * transform_to_eye has to run first, because the light direction, the tangent-space vectors and
 * the surroundings are computed from its outputs. The const bool switches default to false, which
 * leaves the optional features off.
 */
#include "gl/shaderlang/shaderlib.h"

#include "datafile/builtinsource.h"

namespace Qor::GL {

namespace {

// Tone-maps by splitting a colour into its largest component and the colour divided by it. The
// zero test guards that division. Brightness beyond 1 cannot be shown, so the excess fades the
// colour towards white. With exposure 2.5 and a response of (1, 0, 0), the colour (0.5, 0.25,
// 0.25) has brightness 0.5 and becomes 1.25: the excess is 0.25, the lowest component 0.5, the
// weight 0.5 and the result (1, 0.75, 0.75). The curve is applied last, to black as well, while
// alpha passes unchanged.
const char colorcurve_glsl[] = R"(import postprocess;

uniform sampler1D curve;
uniform ToneMapping
{
	float exposure;
	vec3 brightness_response;
};

#pragma QOR stage(fragment)
// The curve has 256 entries: byte v reads entry v at its texel centre.
float apply_curve(float x)
{
	return texture(curve, (x*255.0+0.5)/256.0).r;
}

void main()
{
	vec4 incoming = texture(source, texcoord);
	float brightness = max(max(incoming.r, incoming.g), incoming.b);
	if(brightness>0.0)
	{
		vec3 saturated = incoming.rgb/brightness;
		brightness = pow(brightness*exposure+brightness_response.y, brightness_response.x)-brightness_response.z;
		float clamped = min(brightness, 1.0);
		float lowest = min(min(saturated.r, saturated.g), saturated.b);
		float excess = brightness-clamped;
		// Grey has no room left to desaturate: the weight takes its limit.
		float weight = 0.0;
		if(lowest<1.0)
			weight = min(excess/(1.0-lowest), 1.0);
		else if(excess>0.0)
			weight = 1.0;
		incoming.rgb = mix(saturated, vec3(1.0), weight)*clamped;
	}
	frag_color = vec4(apply_curve(incoming.r), apply_curve(incoming.g), apply_curve(incoming.b), incoming.a);
}
)";

// A strength of 0 gives the source and 1 the blurred image; 0.25 takes a quarter of the blurred
// one. Alpha is mixed in the same way.
const char bloom_combine_glsl[] = R"(import postprocess;
import bloom;

#pragma QOR stage(fragment)
void main()
{
	frag_color = mix(texture(source, texcoord), texture(blurred, texcoord), strength);
}
)";

// Declarations and conversions shared by the two occlusion passes. View space looks down negative
// z, so a point with z at or above 0 is not in front of the eye, and dividing by its w would give
// a meaningless position. project returns depth -1 for it, the near limit, so that a minimum depth
// taken from such a point excludes nothing. Both directions need the division by w.
const char ambientocclusion_glsl[] = R"(const int max_samples = 32;

uniform mat4 projection_matrix;
uniform sampler2D depth;
uniform sampler2D occlusion;
uniform sampler2D rotate;
uniform AmbientOcclusionParams
{
	mat4 inverse_projection;
	float darkness;
	vec3 sample_points[max_samples];
	int n_samples;
	float occlusion_radius;
	float edge_depth_threshold;
};

#pragma QOR stage(fragment)
vec3 project(vec3 position)
{
	if(position.z>=0.0)
		return vec3(0.0, 0.0, -1.0);
	vec4 p = projection_matrix*vec4(position, 1.0);
	return p.xyz/p.w;
}

vec3 unproject(vec3 position)
{
	vec4 p = inverse_projection*vec4(position, 1.0);
	return p.xyz/p.w;
}

// The depth texture holds window depths from 0 to 1, projections give -1 to 1.
float device_depth(vec2 coord)
{
	return texture(depth, coord).r*2.0-1.0;
}
)";

// Estimates how open each pixel is. The rotate texture spans four pixels, and its values, widened
// to -1 to 1, turn the sample offsets before they are scaled by the radius. Samples whose stored
// depth is more than one radius nearer than the centre are left out, so a distant foreground
// object casts no occlusion. The rest count, and they occlude when the stored surface is in front
// of the sample point. With 8 counted and 2 occluded the factor is 0.75; with none counted it
// stays 1, which also avoids dividing by zero.
const char ambientocclusion_occlude_glsl[] = R"(import postprocess;
import ambientocclusion;

#pragma QOR stage(fragment)
void main()
{
	vec4 rv = texture(rotate, gl_FragCoord.xy/4.0)*2.0-1.0;
	mat3 transform = mat3(rv.x, rv.y, 0.0, rv.z, rv.x, 0.0, 0.0, 0.0, rv.w)*occlusion_radius;
	vec3 centre = unproject(vec3(vertex.xy, device_depth(texcoord)));
	float min_depth = project(vec3(centre.xy, centre.z+occlusion_radius)).z;
	int n = n_samples;
	if(n>max_samples)
		n = max_samples;
	float count = 0.0;
	float occluded = 0.0;
	for(int i=0; i<n; ++i)
	{
		vec3 point = project(centre+transform*sample_points[i]);
		float sample_depth = device_depth(point.xy*0.5+0.5);
		if(sample_depth>=min_depth)
		{
			count += 1.0;
			if(sample_depth<point.z)
				occluded += 1.0;
		}
	}
	float factor = 1.0;
	if(count>0.0)
		factor = 1.0-occluded/count;
	frag_color = vec4(factor, 0.0, 0.0, 1.0);
}
)";

// Blurs along one direction, delta being the step between taps. Tap i lies i-n steps from the
// pixel, so factors[n] weights the centre: size 3 reads factors 0 to 6 at offsets -3 to 3. The cap
// keeps the last index at 18, the end of the 19 factors. The weights are not normalised here, so
// their sum scales the brightness.
const char bloom_blur_glsl[] = R"(import postprocess;
import bloom;

#pragma QOR stage(fragment)
void main()
{
	// factors holds the taps of a half-width of at most 9.
	int n = size;
	if(n>9)
		n = 9;
	frag_color = vec4(0.0, 0.0, 0.0, 0.0);
	for(int i=0; i<=n*2; ++i)
		frag_color += texture(source, texcoord+delta*float(i-n))*factors[i];
}
)";

// Shows the diffuse sample without lighting, multiplied by the vertex colour if that is switched
// on. Fog changes only the colour, so transparency stays as sampled.
const char unlit_glsl[] = R"(import qor_interface;
import common;

const bool use_vertex_color = false;
const bool use_fog = false;

#pragma QOR stage(fragment)
vec4 get_diffuse_color()
{
	if(use_vertex_color)
		return get_diffuse_sample()*color;
	else
		return get_diffuse_sample();
}

void main()
{
	vec4 surface = get_diffuse_color();
	if(use_fog)
		surface.rgb = apply_fog(surface.rgb);
	frag_color = surface;
}
)";

// The uniforms, vertex inputs and output that the surface modules agree on. Matrix names put the
// target space first: eye_obj_matrix takes object coordinates to eye coordinates. The attribute
// locations are fixed numbers, so code that supplies vertex arrays has to use the same ones;
// instance_transform is an array of three vec4 and takes locations 12 to 14. With max_clip_planes
// at 0, the loop that writes the clip distances does not run.
const char qor_interface_glsl[] = R"(struct LightSourceParameters
{
	vec4 position;
	vec4 diffuse;
	vec4 specular;
};

struct MaterialParameters
{
	vec4 ambient;
	vec4 diffuse;
	vec4 specular;
	float shininess;
};

struct ClipPlane
{
	vec4 equation;
};

uniform mat4 eye_obj_matrix;
uniform mat3 eye_obj_normal_matrix;
uniform Transform
{
	mat4 eye_world_matrix;
	mat4 projection_matrix;
};

uniform Material
{
	MaterialParameters material;
	float reflectivity;
};

uniform Lighting
{
	LightSourceParameters light_sources[1];
	vec4 ambient_color;
	vec4 sky_color;
	vec3 eye_zenith_dir;
	float horizon_limit;
	vec4 fog_color;
	float fog_start_distance;
	float fog_density;
};

uniform sampler2D diffuse_map;
uniform sampler2D normal_map;

uniform sampler2DShadow shadow;
uniform ShadowMap
{
	float shadow_darkness;
	mat4 shd_eye_matrix;
};

uniform samplerCube environment;
uniform EnvMap
{
	mat3 env_eye_matrix;
};

const int max_clip_planes = 0;
uniform Clipping
{
	ClipPlane clip_planes[max_clip_planes];
};

#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
layout(location=8) in vec4 texcoord;
layout(location=3) in vec4 color;
layout(location=2) in vec3 normal;
layout(location=4) in vec3 tangent;
layout(location=5) in vec3 binormal;
layout(location=12) in vec4 instance_transform[3];
out float gl_ClipDistance[max_clip_planes];

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
)";

// Lights each fragment with light source 0. Normal, light and look vectors must be in one space:
// tangent space with a normal map, eye space without, which is why main and phong_lighting make
// the same choice. They are normalised again because interpolation shortens them. For a light and
// a viewer both straight above the surface, light and normal are (0, 0, 1), look is (0, 0, -1) and
// the reflection is (0, 0, -1), so the highlight is at its full strength of 1.
const char phong_glsl[] = R"(import qor_interface;
import common;

const bool use_specular = false;
const bool use_sky = false;
const bool use_fog = false;
const bool use_shadow_map = false;
const bool use_environment_map = false;

#pragma QOR stage(fragment)
vec4 get_diffuse_color()
{
	return material.diffuse*get_diffuse_sample();
}

vec3 phong_ambient(vec3 surface_diffuse)
{
	return ambient_color.rgb*surface_diffuse;
}

vec3 phong_one_light(vec3 light, vec3 normal, vec3 look, vec3 light_color, vec3 surface_diffuse, vec3 surface_specular, float shininess)
{
	float diffuse_intensity = max(dot(light, normal), 0.0);
	vec3 result = light_color*surface_diffuse*diffuse_intensity;
	if(use_specular)
	{
		// The light vector points towards the light, so its reflection points away from it
		// as the look vector does.
		vec3 reflected = reflect(light, normal);
		float specular_intensity = pow(max(dot(reflected, look), 0.0), shininess);
		result += light_color*surface_specular*specular_intensity;
	}
	return result;
}

vec3 phong_lighting(vec3 normal, vec3 look, vec3 surface_diffuse, vec3 surface_specular, float shininess)
{
	vec3 light;
	if(use_normal_map)
		light = normalize(tbn_light_dir);
	else
		light = normalize(eye_light_dir);
	return phong_ambient(surface_diffuse)+phong_one_light(light, normal, look, light_sources[0].diffuse.rgb, surface_diffuse, surface_specular, shininess);
}

void main()
{
	vec3 surface_normal;
	vec3 look;
	if(use_normal_map)
	{
		surface_normal = get_normal_sample();
		look = normalize(tbn_look_dir);
	}
	else
	{
		surface_normal = normalize(eye_normal);
		look = normalize(eye_look_dir);
	}
	vec4 surface_diffuse = get_diffuse_color();
	frag_color = vec4(phong_lighting(surface_normal, look, surface_diffuse.rgb, material.specular.rgb, material.shininess), surface_diffuse.a);
}
)";

// Vertex stage for effects that cover the window. Positions are already in clip space, so texcoord
// follows from them: -1 becomes 0 and 1 becomes 1. Importing modules supply the fragment main and
// write frag_color.
const char postprocess_glsl[] = R"(uniform sampler2D source;

#pragma QOR stage(vertex)
layout(location=0) in vec4 vertex;
void main()
{
	gl_Position = vertex;
	out vec2 texcoord = vertex.xy*0.5+0.5;
	passthrough;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
)";

// Does lighting, mapping and fog in a single shader with a half vector. With a normal map,
// incident, light and zenith go to tangent space to match the sampled normal, and the reflected
// vector is brought back to eye space before the environment lookup. The incident vector points
// from the eye to the surface, so subtracting it from the light vector gives the half vector. Sky
// light weighs 1 where the normal faces the zenith, 0.5 sideways and 0 when it faces away. Shadow
// dims diffuse and specular light but not ambient light.
const char singlepass_glsl[] = R"(import qor_interface;
import vertex_transform;

const bool use_vertex_color = false;
const bool use_lighting = false;
const bool use_specular = false;
const bool use_sky = false;
const bool use_fog = false;
const bool use_diffuse_map = false;
const bool use_normal_map = false;
const bool use_shadow_map = false;
const bool use_environment_map = false;

#pragma QOR stage(vertex)
void singlepass_transform_and_lighting()
{
	transform_to_eye();

	vec3 incident = normalize(eye_vertex.xyz);
	if(use_normal_map)
		incident = incident*eye_tbn_matrix;
	out vec3 incident_dir = incident;

	vec3 light = get_eye_light_dir();
	if(use_normal_map)
		light = light*eye_tbn_matrix;
	out vec3 light_dir = light;

	transform_surroundings();
}

void main()
{
	singlepass_transform_and_lighting();
	passthrough;
}

#pragma QOR stage(fragment)
vec3 normal;
vec4 diffuse_sample;

vec4 get_diffuse_sample()
{
	return texture(diffuse_map, texcoord.xy);
}

vec3 get_normal_sample()
{
	return texture(normal_map, texcoord.xy).rgb*2.0-1.0;
}

vec4 get_environment_sample(vec3 direction)
{
	return texture(environment, direction);
}

vec3 singlepass_lighting()
{
	float shadow_intensity = mix(1.0, texture(shadow, shadow_coord), shadow_darkness);

	vec3 ambient_light = ambient_color.rgb;
	vec3 zenith = eye_zenith_dir;
	if(use_normal_map)
		zenith = tbn_zenith_dir;
	if(use_sky)
		ambient_light += (dot(normal, zenith)*0.5+0.5)*sky_color.rgb;

	float diffuse_intensity = max(dot(normal, normalize(light_dir)), 0.0);
	if(use_shadow_map)
		diffuse_intensity *= shadow_intensity;
	vec3 diffuse_light = diffuse_intensity*light_sources[0].diffuse.rgb;

	vec3 half_vector = normalize(light_dir-incident_dir);
	float specular_intensity = pow(max(dot(half_vector, normal), 0.0), material.shininess);
	if(use_shadow_map)
		specular_intensity *= shadow_intensity;
	vec3 specular_light = specular_intensity*light_sources[0].specular.rgb;

	vec3 result = material.ambient.rgb*ambient_light+material.diffuse.rgb*diffuse_light;
	if(use_diffuse_map)
		result *= diffuse_sample.rgb;
	if(use_specular)
		result += material.specular.rgb*specular_light;
	return result;
}

float singlepass_transparency()
{
	float alpha = material.diffuse.a;
	if(use_diffuse_map)
		alpha *= diffuse_sample.a;
	return alpha;
}

vec3 singlepass_reflection()
{
	vec3 r = reflect(incident_dir, normal);
	if(use_normal_map)
		r = eye_tbn_matrix*r;
	return get_environment_sample(env_eye_matrix*r).rgb;
}

vec4 singlepass_color()
{
	vec4 result = vec4(1.0);
	if(use_vertex_color)
		result *= color;
	if(use_diffuse_map)
		result *= get_diffuse_sample();
	return result;
}

void main()
{
	if(use_normal_map)
		normal = get_normal_sample();
	else
		normal = normalize(eye_normal);
	// Only the features that read the sample take it.
	if(use_diffuse_map)
		diffuse_sample = get_diffuse_sample();
	vec4 final_color;
	if(use_lighting)
		final_color = vec4(singlepass_lighting(), singlepass_transparency());
	else
		final_color = singlepass_color();
	if(use_environment_map)
		final_color += vec4(singlepass_reflection(), 0.0);
	if(use_fog)
		final_color.rgb = mix(fog_color.rgb, final_color.rgb, exp(fog_coord*fog_density));
	frag_color = final_color;
}
)";

// Averages the occlusion of a 4 by 4 neighbourhood and darkens the source with it. A neighbour
// counts only if its depth lies within a view-space range that grows with its distance, which
// stops occlusion from bleeding over edges. The average is doubled and capped, so one of 0.3 gives
// 0.6 and one of 0.5 or more leaves the colour alone. With no neighbour counted the factor is 1.
// Darkness 0 switches the effect off, 1 applies it in full.
const char ambientocclusion_combine_glsl[] = R"(import postprocess;
import ambientocclusion;

#pragma QOR stage(fragment)
void main()
{
	vec3 centre = unproject(vec3(vertex.xy, device_depth(texcoord)));
	vec2 texel = 1.0/vec2(textureSize(occlusion, 0));
	float sum = 0.0;
	float count = 0.0;
	for(int i=0; i<=3; ++i)
		for(int j=0; j<=3; ++j)
		{
			vec2 offset = vec2(float(i), float(j))-1.5;
			vec2 coord = texcoord+offset*texel;
			float occ = texture(occlusion, coord).r;
			float depth_sample = device_depth(coord);
			float z_range = occlusion_radius*length(offset)*edge_depth_threshold;
			float min_depth = project(vec3(centre.xy, centre.z+z_range)).z;
			float max_depth = project(vec3(centre.xy, centre.z-z_range)).z;
			if(depth_sample>=min_depth && depth_sample<=max_depth)
			{
				sum += occ;
				count += 1.0;
			}
		}
	float factor = 1.0;
	if(count>0.0)
		factor = min(sum*2.0/count, 1.0);
	vec4 incoming = texture(source, texcoord);
	frag_color = vec4(incoming.rgb*mix(1.0, factor, darkness), incoming.a);
}
)";

// Parameters shared by the blur and combine passes. The 19 factors are enough for 9 taps on either
// side of the centre, so the cap in the blur shader must change together with this array.
const char bloom_glsl[] = R"(uniform sampler2D blurred;
uniform vec2 delta;
uniform BloomParams
{
	float factors[19];
	int size;
	float strength;
};
)";

// Adds look and light vectors and sampling helpers to the shared transform. Multiplying a vector
// by eye_tbn_matrix from the left takes its dot product with each column, which turns eye space
// into tangent space; the matrix on the left goes back. Without a normal map the sample is (0, 0,
// 1), the unbent normal. Eye-space z is negative ahead of the viewer, so the fog exponent falls
// with distance: at z -10 and density 0.1 about 0.37 of the lit colour remains.
const char common_glsl[] = R"(import qor_interface;
import vertex_transform;

const bool use_diffuse_map = false;
const bool use_normal_map = false;

#pragma QOR stage(vertex)
void transform()
{
	transform_to_eye();

	out vec3 eye_look_dir = normalize(eye_vertex.xyz);
	out vec3 tbn_look_dir = eye_look_dir*eye_tbn_matrix;

	out vec3 eye_light_dir = get_eye_light_dir();
	out vec3 tbn_light_dir = eye_light_dir*eye_tbn_matrix;

	transform_surroundings();
}

void main()
{
	transform();
	passthrough;
}

#pragma QOR stage(fragment)
vec4 get_diffuse_sample()
{
	if(use_diffuse_map)
		return texture(diffuse_map, texcoord.xy);
	else
		return vec4(1.0);
}

vec3 get_normal_sample()
{
	if(use_normal_map)
		return texture(normal_map, texcoord.xy).rgb*2.0-1.0;
	else
		return vec3(0.0, 0.0, 1.0);
}

vec4 get_environment_sample(vec3 direction)
{
	return texture(environment, direction);
}

vec3 get_reflection(vec3 normal, vec3 look)
{
	vec3 r = reflect(look, normal);
	if(use_normal_map)
		r = eye_tbn_matrix*r;
	return get_environment_sample(env_eye_matrix*r).rgb;
}

vec3 apply_fog(vec3 lit_color)
{
	return mix(fog_color.rgb, lit_color, exp(fog_coord*fog_density));
}
)";

// The vertex transform that the surface modules share; the accessors can be defined again by a
// module that imports it, to move or bend the vertices.
const char vertex_transform_glsl[] = R"(import qor_interface;

#pragma QOR stage(vertex)
vec4 get_vertex_position()
{
	return vertex;
}

vec3 get_vertex_normal()
{
	return normal;
}

void transform_to_eye()
{
	out vec4 eye_vertex = eye_obj_matrix*get_vertex_position();
	gl_Position = projection_matrix*eye_vertex;

	out vec3 eye_normal = eye_obj_normal_matrix*get_vertex_normal();
	vec3 eye_tangent = eye_obj_normal_matrix*tangent;
	vec3 eye_binormal = eye_obj_normal_matrix*binormal;
	out mat3 eye_tbn_matrix = mat3(eye_tangent, eye_binormal, eye_normal);
}

// w is 0 for directional lights and 1 for point lights.
vec3 get_eye_light_dir()
{
	return normalize(light_sources[0].position.xyz-eye_vertex.xyz*light_sources[0].position.w);
}

// After transform_to_eye.
void transform_surroundings()
{
	out vec3 tbn_zenith_dir = eye_zenith_dir*eye_tbn_matrix;
	out vec3 shadow_coord = (shd_eye_matrix*eye_vertex).xyz;
	out float fog_coord = eye_vertex.z;

	for(int i=0; i<max_clip_planes; ++i)
		gl_ClipDistance[i] = dot(eye_vertex, clip_planes[i].equation);
}
)";

} // namespace

// Import lines name a module without the .glsl ending that its entry has here, so renaming an
// entry means changing the modules that import it. The texts are static arrays and stay valid as
// long as the program runs.
void init_shaderlib(DataFile::BuiltinSource &source)
{
    source.add_object("colorcurve.glsl", colorcurve_glsl);
    source.add_object("bloom_combine.glsl", bloom_combine_glsl);
    source.add_object("ambientocclusion.glsl", ambientocclusion_glsl);
    source.add_object("ambientocclusion_occlude.glsl", ambientocclusion_occlude_glsl);
    source.add_object("bloom_blur.glsl", bloom_blur_glsl);
    source.add_object("unlit.glsl", unlit_glsl);
    source.add_object("qor_interface.glsl", qor_interface_glsl);
    source.add_object("phong.glsl", phong_glsl);
    source.add_object("postprocess.glsl", postprocess_glsl);
    source.add_object("singlepass.glsl", singlepass_glsl);
    source.add_object("ambientocclusion_combine.glsl", ambientocclusion_combine_glsl);
    source.add_object("bloom.glsl", bloom_glsl);
    source.add_object("common.glsl", common_glsl);
    source.add_object("vertex_transform.glsl", vertex_transform_glsl);
}

DataFile::BuiltinSource &get_shaderlib()
{
    // Filled once, under the guard of the static's initialisation, so threads may share it.
    static DataFile::BuiltinSource source;
    // init_shaderlib returns nothing, so the comma expression supplies the value that the
    // initialiser needs. It must stand after the source, which has to exist before it is filled.
    // If filling throws, the variable stays uninitialised and the next call tries again.
    static const bool filled = (init_shaderlib(source), true);
    // Marks the variable as used; it exists only for its initialiser.
    static_cast<void>(filled);
    return source;
}

} // namespace Qor::GL
