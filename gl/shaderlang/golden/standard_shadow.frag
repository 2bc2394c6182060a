#version 130
#extension GL_ARB_uniform_buffer_object: require
struct MaterialParameters { vec4 ambient; vec4 diffuse; vec4 specular; float shininess; };
struct LightSourceParameters { vec4 position; vec4 diffuse; vec4 specular; };
uniform sampler2DShadow shadow;
uniform Lighting
{
	vec4 ambient_color;
	LightSourceParameters light_sources[1];
};
uniform Material
{
	MaterialParameters material;
};
uniform ShadowMap
{
	mat4 shd_eye_matrix;
	float shadow_darkness;
};
in vec3 v_eye_normal;
in vec3 v_eye_light_dir;
in vec3 v_shd_vertex;
out vec4 frag_color;
void main()
{
	frag_color = vec4(((ambient_color.rgb*material.ambient.rgb)+(((max(dot(normalize(v_eye_normal), normalize(v_eye_light_dir)), 0.0)*light_sources[0].diffuse.rgb)*mix(1.0, texture(shadow, v_shd_vertex), shadow_darkness))*material.diffuse.rgb)), material.diffuse.a);
}
