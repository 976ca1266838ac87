/*
 * Holds the GLSL sources of the built-in programs and maps keys to reference-counted programs. The
 * constructor registers a program object for each table entry before anything is compiled, so
 * nodes can take pointers early. getInstance() compiles them in place once a context is current,
 * and reloadDefaultShaders() does the same work again on the same objects. The map owns one
 * reference per entry, taken in addProgram() and given up on replacement, removal or destruction.
 */
#include "engine/renderer/ShaderCache.h"

#include <EGL/egl.h>

#include "engine/base/Log.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/ShaderConstants.h"

namespace engine {

namespace {

constexpr const char* kPositionTextureColorVertex = R"(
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

constexpr const char* kPositionTextureColorFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
void main() {
    gl_FragColor = v_color * texture2D(u_Texture0, v_texCoord);
}
)";

constexpr const char* kPositionColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

constexpr const char* kPositionColorFragment = R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

constexpr const char* kPositionUColorVertex = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
uniform float u_pointSize;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
}
)";

constexpr const char* kPositionUColorFragment = R"(
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

constexpr const char* kPositionTextureColorUColorFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
uniform vec4 u_color;
void main() {
    gl_FragColor = v_color * u_color * texture2D(u_Texture0, v_texCoord);
}
)";

// Paired with the vertex stage that also writes v_color. A varying the fragment stage does not
// declare is legal GLSL, so the vertex source can be shared.
constexpr const char* kPositionTextureUColorFragment = R"(
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color * texture2D(u_Texture0, v_texCoord);
}
)";

struct BuiltinProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
    // The flags tell buildBuiltin() which attributes to bind besides position. They follow the
    // vertex source: ShaderPositionTextureUColor sets color although its fragment stage ignores
    // it.
    bool texture;
    bool color;
};

constexpr BuiltinProgram kBuiltins[] = {
    {kShaderPositionTextureColor, kPositionTextureColorVertex, kPositionTextureColorFragment, true,
     true},
    {kShaderPositionTextureColorUColor, kPositionTextureColorVertex,
     kPositionTextureColorUColorFragment, true, true},
    {kShaderPositionColor, kPositionColorVertex, kPositionColorFragment, false, true},
    {kShaderPositionUColor, kPositionUColorVertex, kPositionUColorFragment, false, false},
    {kShaderPositionTextureUColor, kPositionTextureColorVertex, kPositionTextureUColorFragment,
     true, true},
};

// Attribute indices take effect only at link time, so they are bound before link(). Uniform
// locations exist only after linking, so updateUniforms() has to follow a successful one.
bool buildBuiltin(GLProgram* program, const BuiltinProgram& builtin) {
    if (!program->initWithVertexShaderByteArray(builtin.vertex, builtin.fragment)) return false;
    program->addAttribute(kAttributeNamePosition, kVertexAttribPosition);
    if (builtin.color) program->addAttribute(kAttributeNameColor, kVertexAttribColor);
    if (builtin.texture) program->addAttribute(kAttributeNameTexCoord, kVertexAttribTexCoord);
    bool linked = program->link();
    if (linked) program->updateUniforms();
    QEV_CHECK_GL_ERROR("engine/renderer/ShaderCache");
    return linked;
}

ShaderCache* instance = nullptr;

}  // namespace

ShaderCache* ShaderCache::getInstance() {
    if (!instance) instance = new ShaderCache();
    // Nodes made before there is a context hold the built-in programs already;
    // they are compiled in place as soon as a context is current.
    if (!instance->built_ && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        instance->loadDefaultShaders();
    }
    return instance;
}

void ShaderCache::destroyInstance() {
    delete instance;
    instance = nullptr;
}

// addProgram() takes the map's own reference, so the release() after it gives up the creating one
// and leaves the map as owner.
ShaderCache::ShaderCache() {
    for (const BuiltinProgram& builtin : kBuiltins) {
        auto* program = new GLProgram();
        addProgram(program, builtin.key);
        program->release();
    }
}

ShaderCache::~ShaderCache() {
    for (auto& entry : programs_) entry.second->release();
}

// The pointer is borrowed: a caller that keeps it past a removal or replacement of the key must
// retain it.
GLProgram* ShaderCache::programForKey(const std::string& key) const {
    auto found = programs_.find(key);
    return found == programs_.end() ? nullptr : found->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key) {
    if (!program) return;
    // Retained before the old entry is released: adding a program again under its own key could
    // otherwise drop its last reference.
    program->retain();
    auto found = programs_.find(key);
    if (found != programs_.end()) {
        found->second->release();
        found->second = program;
    } else {
        programs_[key] = program;
    }
}

void ShaderCache::removeProgram(const std::string& key) {
    auto found = programs_.find(key);
    if (found == programs_.end()) return;
    found->second->release();
    programs_.erase(found);
}

void ShaderCache::loadDefaultShaders() {
    reloadDefaultShaders();
}

void ShaderCache::reloadDefaultShaders() {
    for (const BuiltinProgram& builtin : kBuiltins) {
        // Null here means the key was taken out with removeProgram(); a new object is registered,
        // and nodes still holding the old one are not rebuilt.
        GLProgram* program = programForKey(builtin.key);
        if (!program) {
            program = new GLProgram();
            addProgram(program, builtin.key);
            program->release();
        }
        program->reset();
        if (!buildBuiltin(program, builtin)) log("ShaderCache: cannot build %s", builtin.key);
    }
    // Set even when a build failed, so getInstance() does not compile again on every call. It also
    // stays set when a context is replaced, which is why reloadDefaultShaders() must then be
    // called explicitly.
    built_ = true;
}

}  // namespace engine
