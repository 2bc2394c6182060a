// The code stage's listing: glyph quads of the font sheet in phosphor green, the line that runs
// lit up on a bar, a little bleed of light around every stroke. Each vertex also carries its
// glyph's listing line and its glyph's centre relative to the first glyph's centre ("origin"),
// so that animations can move the glyphs apart, resize them or ripple them.
import qor_interface;

// The listing line that runs; a float, so that an animation may glide from line to line.
uniform float highlight;
uniform vec2 origin;

// Driven by the listing's animations; code.tech gives their resting values.
// Size of every glyph about its own centre.
uniform float glyph_scale;
// Distance of the glyphs from the first one, as a factor.
uniform float spread;
// A wave through the glyphs towards the viewer: amplitude (units), cycles per unit along the
// lines (and half as many down the listing), phase (radians).
uniform vec3 ripple;
// Colour and opacity of the whole listing.
uniform vec4 tint;

#pragma QOR stage(vertex)
layout(location=1) in float listing_line;
layout(location=6) in vec2 glyph_offset;

void main()
{
	vec2 centre = origin+glyph_offset;
	vec2 placed = origin+glyph_offset*spread+(vertex.xy-centre)*glyph_scale;
	float lift = ripple.x*sin(6.2831853*ripple.y*dot(placed, vec2(1.0, 0.5))+ripple.z);
	out vec2 glyph_uv = texcoord.xy;
	out float running = 1.0-smoothstep(0.2, 0.7, abs(listing_line-highlight));
	gl_Position = projection_matrix*(eye_obj_matrix*vec4(placed, vertex.z+lift, 1.0));
}

#pragma QOR stage(fragment)
// Linear colours; the running line goes beyond white so that the bloom picks it up.
const vec3 resting_ink = vec3(0.05, 0.30, 0.13);
const vec3 running_ink = vec3(0.85, 2.4, 1.25);
const vec3 bar_color = vec3(0.015, 0.11, 0.05);
const float bar_alpha = 0.85;
const vec2 sheet_texel = vec2(1.0/320.0, 1.0/264.0);

// Ink of the sheet at uv, kept inside the glyph's rectangle (the top left 0.9 x 32/33 of its
// cell of the 32 x 8 grid) so that neighbouring glyphs never bleed in.
float ink_at(vec2 uv, vec2 low, vec2 high)
{
	return texture(diffuse_map, clamp(uv, low, high)).a;
}

void main()
{
	vec2 cell = floor(vec2(glyph_uv.x*32.0, glyph_uv.y*8.0));
	vec2 low = vec2(cell.x/32.0, (cell.y+1.0)/8.0-0.12121212)+sheet_texel*0.5;
	vec2 high = vec2(cell.x/32.0+0.028125, (cell.y+1.0)/8.0)-sheet_texel*0.5;

	float ink = ink_at(glyph_uv, low, high);
	// Rows of the sheet are doubled, so a neighbouring face row is two texels away.
	vec2 across = vec2(sheet_texel.x, 0.0);
	vec2 down = vec2(0.0, sheet_texel.y*2.0);
	float bleed = (ink_at(glyph_uv+across, low, high)+ink_at(glyph_uv-across, low, high)+
		ink_at(glyph_uv+down, low, high)+ink_at(glyph_uv-down, low, high))*0.25;
	float glyph_alpha = max(ink, bleed*mix(0.22, 0.5, running));

	vec3 ink_color = mix(resting_ink, running_ink, running);
	float behind = bar_alpha*running;
	float alpha = glyph_alpha+behind*(1.0-glyph_alpha);
	vec3 color = ink_color;
	if(alpha>0.0)
		color = (ink_color*glyph_alpha+bar_color*behind*(1.0-glyph_alpha))/alpha;
	frag_color = vec4(color*tint.rgb, alpha*tint.a);
}
