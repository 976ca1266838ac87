// The colour matrix on (r, g, b, 1) of the colour; alpha is kept.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec3 v_red;
varying vec3 v_green;
varying vec3 v_blue;
varying vec3 v_offset;

uniform sampler2D u_Texture0;

void main()
{
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_fragmentColor;
    // Textures are premultiplied: the matrix on (rgb / a, 1), times a, is the
    // matrix on (rgb, a), and the straight result's [0, 1] is [0, a] here.
    vec3 changed = v_red * colour.r + v_green * colour.g + v_blue * colour.b + v_offset * colour.a;
    gl_FragColor = vec4(clamp(changed, 0.0, colour.a), colour.a);
}
