#pragma once
// Writes the older particle system's configuration "Config\PARTICLE.CFG": a
// comment, one line a kind of 41 columns separated by spaces (the name, then
// the numbers the reader takes; columns it ignores are written as 0), and the
// end line.
#include <cstdint>
#include <string>
#include <vector>

struct ParticleCfgLine {
  std::string name = "kind";
  int red = 0, green = 0, blue = 0;
  float size = 0.1f, growth = 0.0f;
  int initialAlpha = 255, fadeDivisor = 0, fade = 0;
  int framePeriod = 0, lastFrame = 0;
  float gravity = 0.0f;
  int damping = 0;  // 50, 80, 90, 95, 96 or 99; anything else: none
  int lifetimeMs = 1000;
  float positionJitter = 0.0f, velocityJitter = 0.0f;
  float stretch = 0.0f, widthJitter = 0.0f, heightJitter = 0.0f, windResponse = 0.0f;
  float creationRange = 0.0f;  // unsquared
  uint32_t flags = 0;
};

std::string WriteParticleConfig(const std::vector<ParticleCfgLine>& kinds);

// The demo's six kinds: rain drops, smoke, collision smoke, car debris,
// exhaust smoke and rubber.
std::vector<ParticleCfgLine> DemoParticleKinds();
