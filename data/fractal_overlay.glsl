// The fractal program's scans of its rows and columns: a bright front where the phase
// sweep.x*x + sweep.y*y + sweep.z*time + sweep.w (pixels, beats) is 0, a glow behind it
// (negative phase) that fades. The resting value (phase far below 0) shows nothing.
import qor_interface;

uniform vec4 sweep;
uniform float time;
uniform vec2 screen_size;

#pragma QOR stage(vertex)
void main()
{
	out vec2 pixel = texcoord.xy*screen_size;
	gl_Position = projection_matrix*(eye_obj_matrix*vertex);
}

#pragma QOR stage(fragment)
const vec3 scan_color = vec3(0.55, 0.9, 1.0);

void main()
{
	float phase = dot(sweep.xy, pixel)+sweep.z*time+sweep.w;
	float front = exp(-abs(phase)*4.0);
	float trail = 0.0;
	if(phase<0.0)
		trail = exp(phase*1.5)*0.3;
	frag_color = vec4(scan_color, clamp(front*0.9+trail, 0.0, 1.0));
}
