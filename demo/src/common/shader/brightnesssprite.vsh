// Passes the sprite's quad through the engine's transform. The colour matrix
// travels to the fragment stage as varyings of the same value at every vertex
// (its three colour rows; the alpha row is never read): a uniform read there
// only would make each sprite's own matrix a change of fragment state between
// draws, which costs more than the draw.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_MVPMatrix;
uniform mat4 colormat;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec4 v_red;
varying mediump vec4 v_green;
varying mediump vec4 v_blue;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec4 v_red;
varying vec4 v_green;
varying vec4 v_blue;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_red = vec4(colormat[0][0], colormat[1][0], colormat[2][0], colormat[3][0]);
    v_green = vec4(colormat[0][1], colormat[1][1], colormat[2][1], colormat[3][1]);
    v_blue = vec4(colormat[0][2], colormat[1][2], colormat[2][2], colormat[3][2]);
}
