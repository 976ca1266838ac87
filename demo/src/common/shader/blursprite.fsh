// A 3 x 3 blur, weighted 1-2-1 on each axis; blurSize is the distance between
// samples in texture coordinates.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_Texture0;
uniform vec2 blurSize;
uniform vec4 substract;

void main()
{
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float weight = (2.0 - abs(float(x))) * (2.0 - abs(float(y)));
            sum += texture2D(u_Texture0, v_texCoord + vec2(float(x), float(y)) * blurSize) * weight;
        }
    }
    gl_FragColor = (sum / 16.0 - substract) * v_fragmentColor;
}
