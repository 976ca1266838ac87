// Passes the sprite's quad through the engine's transform. The colour matrix
// travels to the fragment stage as a varying of the same value at every
// vertex: a uniform read there only would make each sprite's own matrix a
// change of fragment state between draws, which costs more than the draw.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_MVPMatrix;
uniform mat4 colormat;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump mat4 v_colormat;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying mat4 v_colormat;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_colormat = colormat;
}
