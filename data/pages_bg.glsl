// Behind the pages: a beam of light along a line that the pages content throws anew every
// frame ("shape": the line's unit normal and its offset, in a square measure of the picture),
// the picture beyond the line a shade darker, so the desk flickers under the falling pages.
import qor_interface;

uniform vec3 shape;

#pragma QOR stage(vertex)
void main()
{
	out vec2 place = (texcoord.xy*2.0-1.0)*vec2(640.0/360.0, 1.0);
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
const vec3 beam_color = vec3(1.0, 0.9, 0.7);

void main()
{
	float side = dot(shape.xy, place)+shape.z*0.6;
	float beam = exp(-abs(side)*5.0);
	float shade = side>0.0 ? 0.12 : 0.0;
	float alpha = beam*0.3+shade;
	frag_color = vec4(beam_color*beam*0.3/max(alpha, 0.001), alpha);
}
