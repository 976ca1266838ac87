// The colour matrix on (r, g, b, 1) of the colour; alpha is kept. The rows
// come with the vertex colour folded in (texcoord and colour alpha share one
// varying).
#ifdef GL_ES
precision mediump float;
#endif

varying vec3 v_texCoordAlpha;
varying vec4 v_red;
varying vec4 v_green;
varying vec4 v_blue;

uniform sampler2D u_Texture0;

void main()
{
    vec4 texel = texture2D(u_Texture0, v_texCoordAlpha.xy);
    float alpha = texel.a * v_texCoordAlpha.z;
    // Textures are premultiplied: the matrix on (rgb / a, 1), times a, is the
    // matrix on (rgb, a), and the straight result's [0, 1] is [0, a] here.
    vec3 changed = vec3(dot(v_red, texel), dot(v_green, texel), dot(v_blue, texel));
    gl_FragColor = vec4(clamp(changed, 0.0, alpha), alpha);
}
