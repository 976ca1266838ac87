// The colour matrix on (r, g, b, 1) of the straight colour; alpha is kept.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying mat4 v_colormat;

uniform sampler2D u_Texture0;

void main()
{
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_fragmentColor;
    // Textures are premultiplied: the matrix is meant for the colour itself.
    vec3 straight = colour.a > 0.0 ? colour.rgb / colour.a : vec3(0.0);
    vec3 changed = clamp((v_colormat * vec4(straight, 1.0)).rgb, 0.0, 1.0);
    gl_FragColor = vec4(changed * colour.a, colour.a);
}
