// A page of the pages content: a layer of the array of page images, chosen by the page count
// ("tex_layer") and wrapped around the number of layers.
import qor_interface;

uniform sampler2DArray pages;
uniform float tex_layer;

#pragma QOR stage(vertex)
void main()
{
	out vec2 page_uv = texcoord.xy;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
void main()
{
	float layer = mod(tex_layer, float(textureSize(pages, 0).z));
	frag_color = vec4(texture(pages, vec3(page_uv, layer)).rgb, 1.0);
}
