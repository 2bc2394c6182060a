#version 130
#extension GL_ARB_uniform_buffer_object: require
struct LightSourceParameters { vec4 position; vec4 diffuse; vec4 specular; };
uniform mat3 eye_obj_normal_matrix;
uniform mat4 eye_obj_matrix;
uniform Lighting
{
	vec4 ambient_color;
	LightSourceParameters light_sources[2];
};
uniform Transform
{
	mat4 projection_matrix;
};
in vec3 binormal;
in vec3 tangent;
in vec3 normal;
in vec4 texcoord;
in vec4 vertex;
out vec2 v_texture_coord;
out vec3 v_tbn_incident_dir;
out vec3 v_tbn_light_dir[2];
void main()
{
	v_texture_coord = texcoord.xy;
	vec4 eye_vertex = eye_obj_matrix*vertex;
	mat3 eye_tbn_matrix = mat3((eye_obj_normal_matrix*tangent), (eye_obj_normal_matrix*binormal), (eye_obj_normal_matrix*normal));
	v_tbn_incident_dir = normalize(eye_vertex.xyz)*eye_tbn_matrix;
	for(int i=0; i<2; ++i)
	{
		vec4 eye_light_position = light_sources[i].position;
		v_tbn_light_dir[i] = normalize(eye_light_position.xyz-eye_vertex.xyz*eye_light_position.w)*eye_tbn_matrix;
	}
	gl_Position = projection_matrix*eye_vertex;
}
