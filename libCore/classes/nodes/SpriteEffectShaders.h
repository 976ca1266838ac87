// The effect shaders CZSprite falls back on when a game carries none of its
// own: the six files below shader/, compiled into the library. A game's file of
// the same name, in its archive or document folder, is read first.
#pragma once

namespace sprite_effects {

// The built-in source of one of the six effect files ("shader/graysprite.vsh",
// ...); null for any other name.
const char* builtInShader(const char* file);

}  // namespace sprite_effects
