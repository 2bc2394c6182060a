#version 130
#extension GL_ARB_uniform_buffer_object: require
struct MaterialParameters { vec4 ambient; vec4 diffuse; vec4 specular; float shininess; };
struct LightSourceParameters { vec4 position; vec4 diffuse; vec4 specular; };
uniform Lighting
{
	vec4 ambient_color;
	LightSourceParameters light_sources[1];
};
uniform Material
{
	MaterialParameters material;
};
in vec3 v_eye_normal;
in vec3 v_eye_incident_dir;
in vec3 v_eye_light_dir;
out vec4 frag_color;
void main()
{
	vec3 n_eye_normal = normalize(v_eye_normal);
	frag_color = vec4(((ambient_color.rgb*material.ambient.rgb)+((max(dot(n_eye_normal, normalize(v_eye_light_dir)), 0.0)*light_sources[0].diffuse.rgb)*material.diffuse.rgb)+((pow(max(dot(normalize(v_eye_light_dir-v_eye_incident_dir), n_eye_normal), 0.0), material.shininess)*light_sources[0].specular.rgb)*material.specular.rgb)), material.diffuse.a);
}
