// Helpers shared by the post-processing effects.
precision highp float;
layout(std140) uniform;

const float pi = 3.14159265;
const vec3 luma_weights = vec3(0.299, 0.587, 0.114);
uniform sampler2D source;
uniform sampler2DArrayShadow shadow_maps;
uniform float kernel[9];
flat centroid out int instance;

float luma(vec3 color);
float luma(vec3 color)
{
	return dot(color, luma_weights);
}

vec4 blur(in vec2 coord, in vec2 step, out float weight)
{
	vec4 sum = vec4(0.0);
	weight = 0.0;
	int i = 0;
	while(i<9)
	{
		float w = kernel[i];
		sum += texture(source, coord+step*float(i-4))*w;
		weight += w;
		i++;
		if(weight>1e-3+0.5 && !(w<=0.0))
			continue;
		else if(weight>=2.0)
			break;
	}
	return weight>0.0 ? sum/weight : vec4(0.0);
}

/* A block comment
   over several lines */
mat2x3 rotate(float angle)
{
	return mat2x3(cos(angle), -sin(angle), 0.0, sin(angle), cos(angle), 0.0);
}
