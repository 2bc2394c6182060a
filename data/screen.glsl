// The code stage's screen: the content picture with the overlay picture over it, shown on a
// curved tube with scanlines and a glow of its phosphor, under glass, in a dark bezel. Texture
// coordinates 0..1 span the pictures; the mesh's coordinates beyond them are the bezel.
import qor_interface;

// Unit 0: the content picture; unit 1: the overlay picture, whose alpha covers the content.
uniform sampler2D content;
uniform sampler2D overlay;

#pragma QOR stage(vertex)
void main()
{
	out vec4 eye_vertex = eye_obj_matrix*vertex;
	out vec3 eye_normal = eye_obj_normal_matrix*normal;
	out vec2 screen_uv = texcoord.xy;
	gl_Position = projection_matrix*eye_vertex;
}

#pragma QOR stage(fragment)
const vec2 picture_size = vec2(640.0, 360.0);
const float aspect = 640.0/360.0;
// The bezel's width beyond the picture in texture coordinates (as made in screen.mesh).
const vec2 bezel_width = vec2(0.045, 0.08);
const float curvature = 0.07;
const float corner_radius = 0.1;
const vec3 tube_black = vec3(0.006, 0.011, 0.009);
const vec3 bezel_color = vec3(0.014, 0.014, 0.016);
// A light in the room, above and to the left of the viewer, for the glass's sheen.
const vec3 room_light = vec3(-0.45, 0.75, 0.5);

// Distance from a rounded rectangle of half size half_size around the origin (negative inside).
float rounded_box(vec2 p, vec2 half_size, float radius)
{
	vec2 q = abs(p)-half_size+radius;
	return length(max(q, 0.0))+min(max(q.x, q.y), 0.0)-radius;
}

// Where the picture lies under a point of the tube: bulging, it reaches the tube's edges in
// their middles and leaves the corners.
vec2 bend(vec2 uv)
{
	vec2 c = uv*2.0-1.0;
	c *= (1.0+curvature*dot(c, c))/(1.0+curvature);
	return c*0.5+0.5;
}

vec3 picture_at(vec2 uv)
{
	// Inside the picture: its borders must not wrap around to the opposite side.
	vec2 p = clamp(uv, 0.5/picture_size, 1.0-0.5/picture_size);
	vec4 over = texture(overlay, p);
	return mix(texture(content, p).rgb, over.rgb, over.a);
}

// The picture with a slight misconvergence of the three beams towards the edges.
vec3 beams_at(vec2 uv)
{
	vec2 shift = (uv-0.5)*vec2(0.9/picture_size.x, 0.0);
	return vec3(picture_at(uv+shift).r, picture_at(uv).g, picture_at(uv-shift).b);
}

// Light that the phosphor spreads around bright parts of the picture.
vec3 glow_at(vec2 uv)
{
	vec2 d = 2.5/picture_size;
	return (picture_at(uv+d)+picture_at(uv-d)+picture_at(uv+vec2(d.x, -d.y))+
		picture_at(uv+vec2(-d.x, d.y)))*0.25;
}

// Dark gaps between the scanlines, faded out where the lines get too fine for the pixels.
float scanlines(vec2 uv)
{
	float row = uv.y*picture_size.y;
	float fineness = fwidth(row);
	float depth = 0.45*clamp(1.4-fineness*1.6, 0.0, 1.0);
	float beam = 0.5-0.5*cos(6.2831853*row);
	return (1.0-depth*(1.0-beam))/(1.0-depth*0.5);
}

// The glass reflects the room: a soft glare in its upper left, a sheen that follows the light
// as the camera moves, and a brighter rim where it is seen at a grazing angle.
vec3 glass(vec3 lit, vec2 uv)
{
	vec3 n = normalize(eye_normal);
	vec3 view = normalize(-eye_vertex.xyz);
	vec3 mirrored = reflect(-normalize(room_light), n);
	float sheen = pow(max(dot(mirrored, view), 0.0), 18.0)*0.09;
	float rim = pow(1.0-max(dot(n, view), 0.0), 4.0)*0.05;
	vec2 from_glare = (uv-vec2(0.28, 0.8))*vec2(1.3, 2.2);
	float glare = exp(-dot(from_glare, from_glare)*3.0)*0.022;
	return lit+vec3(sheen+rim+glare)*vec3(0.8, 0.9, 1.0);
}

void main()
{
	// The tube is the glass over texture coordinates 0..1; the picture on it bulges, so a
	// margin of unlit phosphor shows around its corners.
	vec2 tube_point = (screen_uv*2.0-1.0)*vec2(aspect, 1.0);
	float tube_edge = rounded_box(tube_point, vec2(aspect, 1.0), corner_radius);
	float on_tube = 1.0-smoothstep(-1.0, 1.0, tube_edge/max(fwidth(tube_edge)*1.5, 1e-5));

	vec2 uv = bend(screen_uv);
	vec2 from_border = min(uv, 1.0-uv)*picture_size;
	float border = min(from_border.x, from_border.y);
	float on_picture = clamp(border/max(fwidth(border)*1.5, 1e-5)+0.5, 0.0, 1.0);

	vec3 lit = tube_black;
	if(on_picture>0.0)
	{
		vec2 p = clamp(uv, 0.0, 1.0);
		vec3 image = beams_at(p)*scanlines(p)+glow_at(p)*0.35;
		lit += image*1.1*on_picture;
	}
	vec2 t = clamp(screen_uv, 0.0, 1.0);
	lit *= mix(0.55, 1.0, pow(clamp(16.0*t.x*(1.0-t.x)*t.y*(1.0-t.y), 0.0, 1.0), 0.18));

	// The bezel: a dark frame with a shadowed lip at the tube and rounded outer corners.
	vec2 frame_half = vec2(aspect*(1.0+2.0*bezel_width.x), 1.0+2.0*bezel_width.y);
	float outer_edge = rounded_box(tube_point, frame_half, corner_radius*2.0);
	if(outer_edge>0.0)
		discard;
	float lip = smoothstep(0.0, 0.07, tube_edge);
	float bevel = 1.0-smoothstep(-0.05, -0.005, outer_edge);
	float from_above = 0.75+0.25*screen_uv.y;
	vec3 frame = bezel_color*from_above*(0.35+0.65*lip)*(0.6+0.4*bevel)+vec3(0.02)*(1.0-bevel);

	frag_color = vec4(glass(mix(frame, lit, on_tube), uv), 1.0);
}
