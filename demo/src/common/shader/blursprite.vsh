// Passes the sprite's quad through the engine's transform. The blur step and
// the subtracted colour travel to the fragment stage as varyings of the same
// value at every vertex, so that each sprite's own values change only vertex
// state between draws.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_MVPMatrix;
uniform vec2 blurSize;
uniform vec4 substract;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_blurSize;
varying mediump vec4 v_substract;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurSize;
varying vec4 v_substract;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_blurSize = blurSize;
    v_substract = substract;
}
