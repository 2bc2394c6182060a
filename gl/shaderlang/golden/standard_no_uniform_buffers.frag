#version 130
struct MaterialParameters { vec4 ambient; vec4 diffuse; vec4 specular; float shininess; };
uniform MaterialParameters material;
uniform float fog_density;
uniform vec4 fog_color;
uniform vec4 sky_color;
uniform vec4 ambient_color;
struct LightSourceParameters { vec4 position; vec4 diffuse; vec4 specular; };
uniform LightSourceParameters light_sources[2];
uniform float reflectivity;
uniform mat3 env_eye_matrix;
uniform samplerCube environment;
uniform sampler2D normal_map;
uniform float shadow_darkness;
uniform sampler2DShadow shadow;
uniform sampler2D diffuse_map;
in vec2 v_texture_coord;
in mat3 v_eye_tbn_matrix;
in vec3 v_tbn_incident_dir;
in vec3 v_tbn_light_dir[2];
in vec3 v_tbn_sky_dir;
in vec3 v_shd_vertex;
in float v_fog_coord;
out vec4 frag_color;
void main()
{
	vec4 diffuse_sample = texture(diffuse_map, v_texture_coord);
	vec3 n_tbn_normal = texture(normal_map, v_texture_coord).xyz*2.0-1.0;
	float l_shadow = mix(1.0, texture(shadow, v_shd_vertex), shadow_darkness);
	vec3 rgb_light_diffuse = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_diffuse += max(dot(n_tbn_normal, normalize(v_tbn_light_dir[i])), 0.0)*light_sources[i].diffuse.rgb;
	}
	vec3 rgb_light_specular = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_specular += pow(max(dot(normalize(v_tbn_light_dir[i]-v_tbn_incident_dir), n_tbn_normal), 0.0), material.shininess)*light_sources[i].specular.rgb;
	}
	vec4 incoming_color = vec4((((ambient_color.rgb+(dot(n_tbn_normal, v_tbn_sky_dir)*0.5+0.5)*sky_color.rgb)*material.ambient.rgb*diffuse_sample.rgb)+((rgb_light_diffuse*l_shadow)*material.diffuse.rgb*diffuse_sample.rgb)+((rgb_light_specular*l_shadow)*material.specular.rgb))+(texture(environment, (env_eye_matrix*(v_eye_tbn_matrix*reflect(v_tbn_incident_dir, n_tbn_normal)))).rgb*reflectivity), (material.diffuse.a*diffuse_sample.a));
	frag_color = vec4(mix(fog_color.rgb, incoming_color.rgb, exp(-v_fog_coord*fog_density)), incoming_color.a);
}
