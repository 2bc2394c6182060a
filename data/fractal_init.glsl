// The fractal's first picture: z = c at every pixel, no escape yet (-1). The picture holds
// (re z, im z, escape iteration) in float; with "real_only" only the real part is set yet.
import qor_interface;

uniform vec2 scale;
uniform vec2 offset;
uniform int real_only;

#pragma QOR stage(vertex)
void main()
{
	out vec2 c = (texcoord.xy*2.0-1.0)*scale-offset;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	float im = 0.0;
	if(real_only==0)
		im = c.y;
	frag_color = vec4(c.x, im, -1.0, 1.0);
}
