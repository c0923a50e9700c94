#pragma once
// Writes the per-area glow settings ("Config/effects.dat"): a comment line,
// then one line per area: name, enabled, threshold, strength, scale,
// reserved, raw.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct AreaGlowEntry {
  std::string area;
  int32_t enabled = 1, threshold = 230, strength = 80, scale = 4, reserved = 1, raw = 0;
};

std::string WriteAreaGlow(const std::vector<AreaGlowEntry>& entries);
// The demo's: the dormitory the walk goes into glows.
std::vector<AreaGlowEntry> DemoAreaGlow();
bool WriteDemoAreaGlow(const std::string& root);

}  // namespace tools
