// Passes the sprite's quad through the engine's transform. The colour matrix's
// three colour rows (the alpha row is never read) come per vertex, the same at
// each corner of a sprite, and travel on to the fragment stage as varyings: so
// sprites of different strengths draw in one call, where a uniform would make
// each sprite's own matrix a draw of its own. The vertex colour is folded into
// the rows here (the matrix on texel times colour is the matrix times colour on
// the texel), so a fragment interpolates one varying less. The engine still
// sets colormat, as it does for any colour-matrix program.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_colorRow0;
attribute vec4 a_colorRow1;
attribute vec4 a_colorRow2;

uniform mat4 u_MVPMatrix;
uniform mat4 colormat;

#ifdef GL_ES
varying mediump vec3 v_texCoordAlpha;
varying mediump vec4 v_red;
varying mediump vec4 v_green;
varying mediump vec4 v_blue;
#else
varying vec3 v_texCoordAlpha;
varying vec4 v_red;
varying vec4 v_green;
varying vec4 v_blue;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoordAlpha = vec3(a_texCoord, a_color.a);
    v_red = a_colorRow0 * a_color;
    v_green = a_colorRow1 * a_color;
    v_blue = a_colorRow2 * a_color;
}
