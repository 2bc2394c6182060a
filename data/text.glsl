// Text in the glyph font: the glyphs' own coverage in one colour. Fragments with little ink
// are dropped, so the text also draws right where nothing blends (a content's overlay picture).
import qor_interface;

uniform vec4 text_color;

#pragma QOR stage(vertex)
void main()
{
	out vec2 glyph_uv = texcoord.xy;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	float ink = texture(diffuse_map, glyph_uv).a;
	if(ink<0.25)
		discard;
	frag_color = vec4(text_color.rgb, text_color.a*ink);
}
