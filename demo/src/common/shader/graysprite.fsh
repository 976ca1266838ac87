// The sprite in grey: every channel becomes the colour's luminance.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_Texture0;

void main()
{
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_fragmentColor;
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, colour.a);
}
