#include "nodes/SpriteEffectShaders.h"

#include <cstring>

namespace sprite_effects {
namespace {

// Every effect has the same vertex stage: the quad through the engine's
// transform, the vertex colour (tint and opacity) and texture coordinates
// passed on. The uniforms each effect adds are declared in its fragment stage.
constexpr const char* kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Every channel becomes the luminance (Rec. 601 weights). Colours are
// premultiplied, and the luminance is linear, so alpha needs no care.
constexpr const char* kGreyFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
void main() {
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_color;
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(vec3(grey), colour.a);
}
)";

// Nine samples blurSize apart (texture coordinates per axis), weighted 1-2-1
// on each axis; substract is taken off the sum.
constexpr const char* kBlurFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
uniform vec2 blurSize;
uniform vec4 substract;
void main() {
    vec4 sum = vec4(0.0);
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            float weight = (2.0 - abs(float(dx))) * (2.0 - abs(float(dy)));
            vec2 offset = vec2(float(dx), float(dy)) * blurSize;
            sum += texture2D(u_Texture0, v_texCoord + offset) * weight;
        }
    }
    gl_FragColor = (sum / 16.0 - substract) * v_color;
}
)";

// colormat on (r, g, b, 1). With premultiplied colour (r a, g a, b a, a) the
// product on (rgb a, a) is the straight result times a, so the offsets in the
// fourth column are scaled by alpha as they must be; the result is kept in
// [0, a], the premultiplied form of [0, 1].
constexpr const char* kMatrixFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
uniform mat4 colormat;
void main() {
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_color;
    vec4 changed = colormat * colour;
    gl_FragColor = vec4(clamp(changed.rgb, 0.0, colour.a), colour.a);
}
)";

struct Shader {
    const char* file;
    const char* source;
};

constexpr Shader kShaders[] = {
    {"shader/graysprite.vsh", kVertex},       {"shader/graysprite.fsh", kGreyFragment},
    {"shader/blursprite.vsh", kVertex},       {"shader/blursprite.fsh", kBlurFragment},
    {"shader/brightnesssprite.vsh", kVertex}, {"shader/brightnesssprite.fsh", kMatrixFragment},
};

}  // namespace

const char* builtInShader(const char* file) {
    if (!file) return nullptr;
    for (const Shader& shader : kShaders) {
        if (std::strcmp(shader.file, file) == 0) return shader.source;
    }
    return nullptr;
}

}  // namespace sprite_effects
