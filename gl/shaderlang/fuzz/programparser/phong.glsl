#version 150
import lighting;

uniform mat4 model_matrix;
uniform mat4 projection_matrix;
uniform LightParams
{
	vec4 light_position;
	vec4 light_color;
	float shininess;
} light;

struct Material
{
	vec4 diffuse;
	vec4 specular;
};
uniform Material material;

float lambert(vec3 normal, vec3 light_dir)
{
	return max(dot(normal, light_dir), 0.0);
}

#pragma QOR stage(vertex)
layout(location=0) in vec3 vertex;
layout(location=1) in vec3 normal;
void main()
{
	vec4 eye_vertex = model_matrix*vec4(vertex, 1.0);
	gl_Position = projection_matrix*eye_vertex;
	out vec3 eye_normal = normalize(mat3(model_matrix)*normal);
	out vec3 eye_look = -eye_vertex.xyz;
	passthrough;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main()
{
	vec3 n = normalize(eye_normal);
	float diffuse = lambert(n, normalize(light.light_position.xyz));
	vec3 half_dir = normalize(normalize(eye_look)+light.light_position.xyz);
	float specular = diffuse>0.0 ? pow(max(dot(n, half_dir), 0.0), light.shininess) : 0.0;
	frag_color = material.diffuse*light.light_color*diffuse+material.specular*specular;
	if(frag_color.a<0.01)
		discard;
}
