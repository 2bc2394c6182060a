// The Lissajous program's overlay: an oscilloscope's graticule, and the lines that mark where
// the figure's x and y were computed last, each fading out after the beat it was drawn. Each of
// "lines" is a line a*x + b*y + c = 0 in pixels with the beat of its drawing; unused entries
// have a = b = 0 and show nothing.
import qor_interface;

uniform vec4 lines[16];
uniform float time;
uniform vec2 screen_size;

#pragma QOR stage(vertex)
void main()
{
	out vec2 pixel = texcoord.xy*screen_size;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
const vec3 trace_color = vec3(1.0, 0.55, 0.2);
const vec3 graticule_color = vec3(0.3, 0.6, 0.45);
// Ten by eight divisions over the picture.
const vec2 division = vec2(64.0, 45.0);

void main()
{
	// A line through whole pixel coordinates lights that column or row fully.
	vec2 at = floor(pixel);
	float light = 0.0;
	for(int i=0; i<16; ++i)
	{
		float weight = length(lines[i].xy);
		float distance = abs(dot(lines[i].xy, at)+lines[i].z);
		float age = max(time-lines[i].w, 0.0);
		light += weight*exp(-distance*0.8)*exp(-age*2.0);
	}
	vec2 off_grid = abs(fract(pixel/division+0.5)-0.5)*division;
	float grid = 1.0-smoothstep(0.0, 1.2, min(off_grid.x, off_grid.y));
	float alpha = clamp(light, 0.0, 1.0);
	vec3 color = trace_color;
	float grid_alpha = grid*0.18*(1.0-alpha);
	if(alpha+grid_alpha>0.0)
		color = (trace_color*alpha+graticule_color*grid_alpha)/(alpha+grid_alpha);
	frag_color = vec4(color, alpha+grid_alpha);
}
