#version 130
#extension GL_ARB_uniform_buffer_object: require
uniform mat4 eye_obj_matrix;
uniform Transform
{
	mat4 projection_matrix;
};
in vec4 vertex;
void main()
{
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}
