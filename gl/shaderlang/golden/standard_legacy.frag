uniform float reflectivity;
uniform mat3 env_eye_matrix;
uniform samplerCube environment;
uniform sampler2D normal_map;
uniform float shadow_darkness;
uniform sampler2DShadow shadow;
uniform sampler2D diffuse_map;
varying vec2 v_texture_coord;
varying mat3 v_eye_tbn_matrix;
varying vec3 v_tbn_incident_dir;
varying vec3 v_tbn_light_dir[2];
varying vec3 v_shd_vertex;
varying float v_fog_coord;
void main()
{
	vec4 diffuse_sample = texture2D(diffuse_map, v_texture_coord);
	vec3 n_tbn_normal = texture2D(normal_map, v_texture_coord).xyz*2.0-1.0;
	float l_shadow = mix(1.0, shadow2D(shadow, v_shd_vertex).r, shadow_darkness);
	vec3 rgb_light_diffuse = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_diffuse += max(dot(n_tbn_normal, normalize(v_tbn_light_dir[i])), 0.0)*gl_LightSource[i].diffuse.rgb;
	}
	vec3 rgb_light_specular = vec3(0.0);
	for(int i=0; i<2; ++i)
	{
		rgb_light_specular += pow(max(dot(normalize(v_tbn_light_dir[i]-v_tbn_incident_dir), n_tbn_normal), 0.0), gl_FrontMaterial.shininess)*gl_LightSource[i].specular.rgb;
	}
	vec4 incoming_color = vec4(((gl_LightModel.ambient.rgb*gl_FrontMaterial.ambient.rgb*diffuse_sample.rgb)+((rgb_light_diffuse*l_shadow)*gl_FrontMaterial.diffuse.rgb*diffuse_sample.rgb)+((rgb_light_specular*l_shadow)*gl_FrontMaterial.specular.rgb))+(textureCube(environment, (env_eye_matrix*(v_eye_tbn_matrix*reflect(v_tbn_incident_dir, n_tbn_normal)))).rgb*reflectivity), (gl_FrontMaterial.diffuse.a*diffuse_sample.a));
	gl_FragColor = vec4(mix(gl_Fog.color.rgb, incoming_color.rgb, exp(-v_fog_coord*gl_Fog.density)), incoming_color.a);
}
