// Vertex layouts shared by sprites, batches and atlases.
#pragma once

#include <cstdint>

#include <GLES2/gl2.h>

#include "engine/base/Color.h"

namespace engine {

struct Vertex3F {
    GLfloat x = 0, y = 0, z = 0;
};

struct Tex2F {
    GLfloat u = 0, v = 0;
};

// 24 bytes: position at 0, colour at 12, texture coordinates at 16.
struct V3F_C4B_T2F {
    Vertex3F vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "the shaders' attribute offsets assume 24-byte vertices");

// In triangle-strip order, so that one quad draws as a strip of four.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quads are four packed vertices");

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};

constexpr BlendFunc kBlendPremultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
constexpr BlendFunc kBlendStraightAlpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// Blending off.
constexpr BlendFunc kBlendDisabled{GL_ONE, GL_ZERO};

}  // namespace engine
