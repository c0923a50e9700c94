#pragma once
// The textures a generated shader names by kind in a geometry's effect
// state, and the names its programs give textures. Both renderers' fragment
// shaders resolve their samplers through these.
#include <cstdint>

class NiDynamicEffectState;
class NiTexture;
class NiTextureEffect;

// Source kinds of an effect texture: the environment map, the n-th
// switched-on projected shadow and projected light, the fog map, and the
// shadow map of the n-th point, directional and spot shadowing light.
enum NiEffectTextureKind : uint32_t {
  NI_EFFECT_ENVIRONMENT = 8,
  NI_EFFECT_PROJECTED_SHADOW = 9,
  NI_EFFECT_PROJECTED_LIGHT = 10,
  NI_EFFECT_FOG = 11,
  NI_EFFECT_POINT_SHADOW = 12,
  NI_EFFECT_DIR_SHADOW = 13,
  NI_EFFECT_SPOT_SHADOW = 14
};

struct NiEffectTexture {
  NiTextureEffect* effect = nullptr;  // null for a shadow map
  NiTexture* texture = nullptr;
  uint32_t clamp = 0, filter = 0;
};

// False (and `out` empty) when the kind is unknown or nothing active is
// there.
bool NiFindEffectTexture(const NiDynamicEffectState& effects, uint32_t kind, uint32_t n,
                         NiEffectTexture& out);
// A texturing-property map name ("Base" to "Parallax", "Decal", "Shader"):
// its map index 0-9.
bool NiFindTextureMapName(const char* name, uint32_t& map);
// An effect or shadow-map name: its source kind.
bool NiFindEffectTextureName(const char* name, uint32_t& kind);
