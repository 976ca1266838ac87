// Passes the sprite's quad through the engine's transform. The colour matrix's
// three colour rows (the alpha row is never read) come per vertex, the same at
// each corner of a sprite, and travel on to the fragment stage as varyings: so
// sprites of different strengths draw in one call, where a uniform would make
// each sprite's own matrix a draw of its own. The engine still sets colormat,
// as it does for any colour-matrix program.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_colorRow0;
attribute vec4 a_colorRow1;
attribute vec4 a_colorRow2;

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
    v_red = a_colorRow0;
    v_green = a_colorRow1;
    v_blue = a_colorRow2;
}
