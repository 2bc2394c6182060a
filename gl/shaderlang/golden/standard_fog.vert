#version 130
#extension GL_ARB_uniform_buffer_object: require
uniform mat4 eye_obj_matrix;
uniform Transform
{
	mat4 projection_matrix;
};
in vec4 texcoord;
in vec4 vertex;
out vec2 v_texture_coord;
out float v_fog_coord;
void main()
{
	v_texture_coord = texcoord.xy;
	vec4 eye_vertex = eye_obj_matrix*vertex;
	v_fog_coord = -eye_vertex.z;
	gl_Position = projection_matrix*eye_vertex;
}
