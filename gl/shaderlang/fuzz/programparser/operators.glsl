#version 330
#pragma once
#pragma QOR stage(vertex)
uniform int mode;
void main()
{
	int bits = (mode<<2)|(mode>>1)^~mode&3;
	bits %= 5; bits <<= 1; bits >>= 1; bits &= 7; bits ^= 2; bits |= 1;
	bool b = mode!=0 ^^ mode==1 || mode>=2 && mode<4;
	gl_Position = vec4(float(bits), b ? 1.0 : 0.0, 1.5E+2, --bits);
}
