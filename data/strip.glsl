// Line strips drawn in part: every vertex carries a parameter (generic attribute 1: the
// Lissajous curve's parameter, or the listing line a logo segment belongs to), and only the
// stretch whose parameter lies within "range" is drawn, so that a content can add its curve
// piece by piece as its listing runs. An empty range (x > y) draws nothing.
import qor_interface;

uniform vec2 range;
uniform vec4 line_color;

#pragma QOR stage(vertex)
layout(location=1) in float strip_param;

void main()
{
	out float param = strip_param;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	if(param<range.x || param>range.y)
		discard;
	frag_color = line_color;
}
