// Passes the sprite's quad through the engine's transform. The colour matrix
// travels to the fragment stage as varyings of the same value at every vertex
// (its columns, less the alpha row that the result never reads): a uniform read
// there only would make each sprite's own matrix a change of fragment state
// between draws, which costs more than the draw.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_MVPMatrix;
uniform mat4 colormat;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_red;
varying mediump vec3 v_green;
varying mediump vec3 v_blue;
varying mediump vec3 v_offset;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec3 v_red;
varying vec3 v_green;
varying vec3 v_blue;
varying vec3 v_offset;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_red = colormat[0].rgb;
    v_green = colormat[1].rgb;
    v_blue = colormat[2].rgb;
    v_offset = colormat[3].rgb;
}
