// A 3 x 3 blur, weighted 1-2-1 on each axis; the blur size is the distance
// between samples in texture coordinates.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurSize;
varying vec4 v_substract;

uniform sampler2D u_Texture0;

void main()
{
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float weight = (2.0 - abs(float(x))) * (2.0 - abs(float(y)));
            sum += texture2D(u_Texture0, v_texCoord + vec2(float(x), float(y)) * v_blurSize) * weight;
        }
    }
    gl_FragColor = (sum / 16.0 - v_substract) * v_fragmentColor;
}
