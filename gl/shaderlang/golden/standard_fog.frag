#version 130
#extension GL_ARB_uniform_buffer_object: require
uniform sampler2D diffuse_map;
uniform Lighting
{
	float fog_density;
	vec4 fog_color;
};
in vec2 v_texture_coord;
in float v_fog_coord;
out vec4 frag_color;
void main()
{
	frag_color = vec4(mix(fog_color.rgb, texture(diffuse_map, v_texture_coord).rgb, exp(-v_fog_coord*fog_density)), texture(diffuse_map, v_texture_coord).a);
}
