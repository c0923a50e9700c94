/*
 * Formats particle kinds as lines of 41 columns and supplies a demo set of them. Each line starts
 * as all zeros, then the known values are put at their column numbers and the columns joined with
 * spaces. The name must therefore hold no spaces, or the columns after it would shift.
 */
#include "tools/lib/particle_cfg_writer.h"

#include <array>
#include <cstdio>

std::string WriteParticleConfig(const std::vector<ParticleCfgLine>& kinds) {
  std::string text = "; name r g b ... size growth ... alpha divisor fade ... period last\n";
  for (const ParticleCfgLine& k : kinds) {
    std::array<std::string, 41> columns;
    // Columns with no put below keep this zero: 4-8, 11-13, 17-22, 24, 26 and 32-34.
    columns.fill("0");
    auto put = [&columns](int column, double value) {
      char number[32];
      // Ten digits print any 32-bit flags value in full, where plain %g would round from seven
      // digits on. They also show float rounding: 0.02f prints as 0.01999999955.
      std::snprintf(number, sizeof number, "%.10g", value);
      columns[size_t(column)] = number;
    };
    columns[0] = k.name;
    put(1, k.red);
    put(2, k.green);
    put(3, k.blue);
    put(9, k.size);
    put(10, k.growth);
    put(14, k.initialAlpha);
    put(15, k.fadeDivisor);
    put(16, k.fade);
    put(23, k.framePeriod);
    put(25, k.lastFrame);
    put(27, k.gravity);
    put(28, k.damping);
    put(29, k.lifetimeMs);
    put(30, k.positionJitter);
    put(31, k.velocityJitter);
    put(35, k.stretch);
    put(36, k.widthJitter);
    put(37, k.heightJitter);
    put(38, k.windResponse);
    put(39, k.creationRange);
    put(40, k.flags);
    // The condition puts a space before each column but the first, so no line starts with one.
    for (size_t i = 0; i < columns.size(); ++i) text += (i ? " " : "") + columns[i];
    text += "\n";
  }
  text += ";the end\n";
  return text;
}

// The initialisers are positional and follow the member order of ParticleCfgLine, so adding or
// moving a member there means changing all six lists. Gravity is positive for the falling kinds
// (0.02 for rain, 0.01 for debris) and zero or negative for the smokes. The last frame counts from
// zero: 3 for the four debris pieces, 4 for the five rubber frames.
std::vector<ParticleCfgLine> DemoParticleKinds() {
  std::vector<ParticleCfgLine> kinds(6);
  // Rain drops: small, fast-falling streaks.
  kinds[0] = {
      "RAIN_DROP", 90, 90,  100,  0.02f, 0.0f, 160,  0,    0,    0,     0,
      0.02f,       0,  800, 0.0f, 0.0f,  3.0f, 0.0f, 0.0f, 0.0f, 40.0f, (1u << 2) | (1u << 3)};
  // Smoke from the weather's splashes: grows and fades.
  kinds[1] = {"SMOKE", 100, 100,  100,  0.1f, 0.01f, 96,    1,     2,    0,     0,
              -0.001f, 90,  1200, 0.1f, 0.0f, 0.0f,  0.02f, 0.02f, 1.0f, 60.0f, 1u << 2};
  // Collision smoke: a grey puff that slows.
  kinds[2] = {"COLLISION_SMOKE",
              80,
              80,
              80,
              0.2f,
              0.02f,
              128,
              1,
              3,
              0,
              0,
              0.0f,
              80,
              1500,
              0.2f,
              0.01f,
              0.0f,
              0.05f,
              0.05f,
              1.0f,
              60.0f,
              1u << 2};
  // Car debris: four pieces that fall and spin.
  kinds[3] = {"CAR_DEBRIS", 120, 120,  120,  0.05f, 0.0f, 255,  0,    0,    3,     3,
              0.01f,        95,  2000, 0.1f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f, 1u << 2};
  // Exhaust smoke: light puffs that spread fast.
  kinds[4] = {"EXHAUST_FUMES", 110, 110, 110,   0.05f,  0.02f, 80,    1,     4,    0,     0,
              -0.0005f,        90,  700, 0.02f, 0.005f, 0.0f,  0.02f, 0.02f, 1.0f, 40.0f, 1u << 2};
  // Rubber: five frames of tyre smoke, animated.
  kinds[5] = {"RUBBER_SMOKE", 60, 60,   60,    0.1f,  0.02f, 128,   1,     2,    4,     4,
              -0.001f,        90, 1500, 0.05f, 0.01f, 0.0f,  0.02f, 0.02f, 1.0f, 60.0f, 1u << 2};
  return kinds;
}
