#pragma once
// The demo's one effect file (Shaders/EffectBox.fx): the checkered box drawn
// in two passes, a lit textured base and a rim added in saturated cyan.
namespace tools {

// The shader name its technique serves.
inline constexpr const char kEffectBoxShader[] = "EffectBox";
extern const char kEffectBoxFx[];

}  // namespace tools
