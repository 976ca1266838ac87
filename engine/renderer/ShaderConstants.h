// The names every shader program of the engine and of the game shares.
//
// Vertex attributes are bound by these fixed indices before linking:
//   "a_position" 0   vec3 or vec4, in node space
//   "a_color"    1   vec4, normalised RGBA bytes
//   "a_texCoord" 2   vec2
// Built-in uniforms, set by GLProgram::setUniformsForBuiltins() before each draw
// when the program declares them:
//   "u_PMatrix"   mat4  projection
//   "u_MVMatrix"  mat4  model-view (the node's transform in design points)
//   "u_MVPMatrix" mat4  projection × model-view; what a vertex stage normally uses
//   "u_Texture0"  sampler2D, always texture unit 0
// Used by the uniform-colour program of the draw primitives:
//   "u_color"     vec4, the draw colour (and the atlas node's tint)
//   "u_pointSize" float
#pragma once

#include <GLES2/gl2.h>

namespace engine {

constexpr GLuint kVertexAttribPosition = 0;
constexpr GLuint kVertexAttribColor = 1;
constexpr GLuint kVertexAttribTexCoord = 2;

constexpr const char* kAttributeNamePosition = "a_position";
constexpr const char* kAttributeNameColor = "a_color";
constexpr const char* kAttributeNameTexCoord = "a_texCoord";

constexpr const char* kUniformPMatrix = "u_PMatrix";
constexpr const char* kUniformMVMatrix = "u_MVMatrix";
constexpr const char* kUniformMVPMatrix = "u_MVPMatrix";
constexpr const char* kUniformTexture0 = "u_Texture0";
constexpr const char* kUniformColor = "u_color";
constexpr const char* kUniformPointSize = "u_pointSize";

// Keys of the built-in programs in the shader cache.
constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
constexpr const char* kShaderPositionColor = "ShaderPositionColor";
constexpr const char* kShaderPositionUColor = "ShaderPositionUColor";
// Texture × vertex colour × u_color.
constexpr const char* kShaderPositionTextureColorUColor = "ShaderPositionTextureColorUColor";
// Texture × u_color, vertex colours unused: atlas nodes tint all their quads at
// once at draw time, so a colour kept in the quads is not applied a second time.
constexpr const char* kShaderPositionTextureUColor = "ShaderPositionTextureUColor";

}  // namespace engine
