#version 130
#extension GL_ARB_uniform_buffer_object: require
struct MaterialParameters { vec4 ambient; vec4 diffuse; vec4 specular; float shininess; };
struct LightSourceParameters { vec4 position; vec4 diffuse; vec4 specular; };
uniform samplerCube environment;
uniform EnvMap
{
	mat3 env_eye_matrix;
};
uniform Lighting
{
	vec3 eye_sky_dir;
	vec4 sky_color;
	vec4 ambient_color;
	LightSourceParameters light_sources[2];
};
uniform Material
{
	MaterialParameters material;
	float reflectivity;
};
in vec3 v_eye_normal;
in vec3 v_eye_incident_dir;
in vec3 v_eye_light_dir[2];
out vec4 frag_color;
void main()
{
	vec3 n_eye_normal = normalize(v_eye_normal);
	vec3 rgb_light_diffuse = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_diffuse += max(dot(n_eye_normal, normalize(v_eye_light_dir[i])), 0.0)*light_sources[i].diffuse.rgb;
	}
	vec3 rgb_light_specular = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_specular += pow(max(dot(normalize(v_eye_light_dir[i]-v_eye_incident_dir), n_eye_normal), 0.0), material.shininess)*light_sources[i].specular.rgb;
	}
	frag_color = vec4((((ambient_color.rgb+(dot(n_eye_normal, eye_sky_dir)*0.5+0.5)*sky_color.rgb)*material.ambient.rgb)+(rgb_light_diffuse*material.diffuse.rgb)+(rgb_light_specular*material.specular.rgb))+(texture(environment, (env_eye_matrix*reflect(v_eye_incident_dir, n_eye_normal))).rgb*reflectivity), material.diffuse.a);
}
