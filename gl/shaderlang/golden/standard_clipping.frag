#version 130
#extension GL_ARB_uniform_buffer_object: require
in vec4 v_color;
out vec4 frag_color;
void main()
{
	frag_color = v_color;
}
