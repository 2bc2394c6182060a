#version 130
#extension GL_ARB_uniform_buffer_object: require
out vec4 frag_color;
void main()
{
	frag_color = vec4(1.0);
}
