uniform mat4 projection;
in Vertex
{
	vec3 position;
	vec2 texcoord;
} vertices[];

//////vertex
layout(location=0) in vec3 position;
void main()
{
	gl_Position = vec4(position, 1.0);
	passthrough;
}

//////geometry
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = projection*gl_in[i].gl_Position;
		passthrough[i];
		EmitVertex();
	}
	EndPrimitive();
}

//////fragment
out vec4 color;
void main()
{
	color = vec4(texcoord, 0.0, 1.0);
}
