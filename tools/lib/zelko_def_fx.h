#pragma once
// The demo's world effect (ShaderBinaries/Shaders/ZelkoDef.fx): the plain
// "ZelkoDef" and "ZelkoDef_skin" shaders and a few techniques of the family,
// each named from the technique table as the game material looks them up.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr const char kZelkoDefEffectFile[] = "ShaderBinaries/Shaders/ZelkoDef.fx";
// The technique bits the file has a technique for beside the two plain ones.
const std::vector<uint32_t>& ZelkoDefTechniqueBits();
// The shader names the file serves, in file order.
std::vector<std::string> ZelkoDefShaderNames();
std::string ZelkoDefEffectText();
// Writes the file under the data root; false when it cannot be written.
bool WriteZelkoDefEffect(const std::string& root);

// The sky dome's effect (ShaderBinaries/Shaders/ZelkoSky.fx): "ZelkoSky" and
// "ZelkoSkyNoTex", the layer's colour attribute "cMaterial" times its base
// texture or alone; the passes set no blending or depth states, so the
// dome's own properties decide them.
inline constexpr const char kZelkoSkyEffectFile[] = "ShaderBinaries/Shaders/ZelkoSky.fx";
std::string ZelkoSkyEffectText();
bool WriteZelkoSkyEffect(const std::string& root);

// The immediate-mode 3D layer's effect (ShaderBinaries/Shaders/ZelkoRwIm3D.fx):
// "ZelkoRwIm3D" and "ZelkoRwIm3DNoTex", the vertex colour times the base
// texture or alone; the passes set no states, and the techniques take the
// draw's blending, depth and culling from its render-state properties.
inline constexpr const char kZelkoRwIm3DEffectFile[] = "ShaderBinaries/Shaders/ZelkoRwIm3D.fx";
std::string ZelkoRwIm3DEffectText();
bool WriteZelkoRwIm3DEffect(const std::string& root);

}  // namespace tools
