// One colour over a shape: the greetings' dimming veil, the filled logo, and the clearing of a
// content's overlay picture (a colour with alpha 0).
import qor_interface;

uniform vec4 fill_color;

#pragma QOR stage(vertex)
void main()
{
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	frag_color = fill_color;
}
