// The colour matrix on (r, g, b, 1) of the colour; alpha is kept.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec4 v_red;
varying vec4 v_green;
varying vec4 v_blue;

uniform sampler2D u_Texture0;

void main()
{
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_fragmentColor;
    // Textures are premultiplied: the matrix on (rgb / a, 1), times a, is the
    // matrix on (rgb, a), and the straight result's [0, 1] is [0, a] here.
    vec3 changed = vec3(dot(v_red, colour), dot(v_green, colour), dot(v_blue, colour));
    gl_FragColor = vec4(clamp(changed, 0.0, colour.a), colour.a);
}
