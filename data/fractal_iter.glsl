// One step of z = z*z + c from the previous picture (unit 0). "real_only" updates the real
// part alone; a non-negative "out_value" records it as the escape iteration of the pixels
// whose z leaves the radius 2 now. Escaped pixels keep their values, so nothing overflows.
import qor_interface;

uniform sampler2D previous;
uniform vec2 scale;
uniform vec2 offset;
uniform int real_only;
uniform float out_value;

#pragma QOR stage(vertex)
void main()
{
	out vec2 c = (texcoord.xy*2.0-1.0)*scale-offset;
	out vec2 picture_uv = texcoord.xy;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	vec3 z = texture(previous, picture_uv).xyz;
	vec3 next = z;
	if(z.z<0.0)
	{
		next.x = z.x*z.x-z.y*z.y+c.x;
		if(real_only==0)
			next.y = 2.0*z.x*z.y+c.y;
		if(out_value>=0.0 && dot(next.xy, next.xy)>4.0)
			next.z = out_value;
	}
	frag_color = vec4(next, 1.0);
}
