#version 130
#extension GL_ARB_uniform_buffer_object: require
struct ClipPlane { vec4 equation; };
uniform mat4 eye_obj_matrix;
uniform Clipping
{
	ClipPlane clip_planes[3];
};
uniform Transform
{
	mat4 projection_matrix;
};
in vec4 color;
out vec4 v_color;
in vec4 vertex;
out float gl_ClipDistance[3];
void main()
{
	v_color = color;
	vec4 eye_vertex = eye_obj_matrix*vertex;
	for(int i=0; i<3; ++i)
	{
		gl_ClipDistance[i] = dot(eye_vertex, clip_planes[i].equation);
	}
	gl_Position = projection_matrix*eye_vertex;
}
