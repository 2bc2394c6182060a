uniform mat4 shd_eye_matrix;
attribute vec3 binormal;
attribute vec3 tangent;
varying vec2 v_texture_coord;
varying mat3 v_eye_tbn_matrix;
varying vec3 v_tbn_incident_dir;
varying vec3 v_tbn_light_dir[2];
varying vec3 v_shd_vertex;
varying float v_fog_coord;
void main()
{
	v_texture_coord = gl_MultiTexCoord0.xy;
	vec4 eye_vertex = gl_ModelViewMatrix*gl_Vertex;
	mat3 eye_tbn_matrix = mat3((gl_NormalMatrix*tangent), (gl_NormalMatrix*binormal), (gl_NormalMatrix*gl_Normal));
	v_eye_tbn_matrix = eye_tbn_matrix;
	v_tbn_incident_dir = normalize(eye_vertex.xyz)*eye_tbn_matrix;
	for(int i=0; i<2; ++i)
	{
		vec4 eye_light_position = gl_LightSource[i].position;
		v_tbn_light_dir[i] = normalize(eye_light_position.xyz-eye_vertex.xyz*eye_light_position.w)*eye_tbn_matrix;
	}
	v_shd_vertex = (shd_eye_matrix*eye_vertex).xyz;
	v_fog_coord = -eye_vertex.z;
	gl_Position = gl_ProjectionMatrix*eye_vertex;
}
