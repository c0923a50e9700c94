#pragma once
// The demo's screen post-process effects (Shaders/PostProcess/<name>.fxl):
// one small effect per pass of the screen chain, sharing a vertex program
// and the scene sampler from ScrFX_Common.fxh. Each draws the unit-square
// grid the 2D layer hands it over the whole bound target.
#include <string>
#include <utility>
#include <vector>

namespace tools {

// The folders under the data root: the sources and their compiled files.
inline constexpr const char kPostProcessFolder[] = "Shaders/PostProcess";
inline constexpr const char kCompiledEffectFolder[] = "ShaderBinaries";

// (file name, text) of every post-process file: the shared include first,
// then the 13 effects.
std::vector<std::pair<std::string, std::string>> PostProcessEffectFiles();
// The sources and, in the compiled folder, each effect's ".fxb".
bool WriteDemoPostProcessEffects(const std::string& root);

}  // namespace tools
