#pragma once
// The demo's screen post-process effects (Shaders/PostProcess/<name>.fxl):
// one small effect per pass of the screen chain, sharing a vertex program
// and the scene sampler from ScrFX_Common.fxh. Each draws the unit-square
// grid the 2D layer hands it over the whole bound target.
#include <string>
#include <utility>
#include <vector>

namespace tools {

// The folder under the data root.
inline constexpr const char kPostProcessFolder[] = "Shaders/PostProcess";

// (file name, text) of every post-process file: the shared include first,
// then the 13 effects.
std::vector<std::pair<std::string, std::string>> PostProcessEffectFiles();
bool WriteDemoPostProcessEffects(const std::string& root);

}  // namespace tools
