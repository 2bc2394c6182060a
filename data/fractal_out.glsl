// Shows the fractal's float picture (unit 0): escaped pixels in bands of a warm palette by
// their escape iteration, smoothed by how far out they got; the pixels still running dark
// blue, lit by the size of their z so that each step's change shows.
import qor_interface;

uniform sampler2D picture;

#pragma QOR stage(vertex)
void main()
{
	out vec2 picture_uv = texcoord.xy;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
vec3 palette(float t)
{
	return vec3(0.5)+vec3(0.5)*cos(6.2831853*(vec3(1.0, 1.0, 1.0)*t+vec3(0.0, 0.12, 0.3)));
}

void main()
{
	vec3 z = texture(picture, picture_uv).xyz;
	float size = length(z.xy);
	vec3 color;
	if(z.z>=0.0)
	{
		float smoothing = clamp(log2(log2(max(size, 2.0))), 0.0, 1.0);
		color = palette((z.z+1.0-smoothing)*0.09+0.02);
	}
	else
		color = vec3(0.01, 0.02, 0.08)+vec3(0.02, 0.06, 0.2)*clamp(size*0.5, 0.0, 1.0);
	frag_color = vec4(color, 1.0);
}
