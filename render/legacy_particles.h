// The older particle system beside the effect system: six kinds described by
// Config\PARTICLE.CFG (rain drops, smoke, collision smoke, car debris, exhaust
// smoke, rubber), one pool of 250 particles with simple physics, drawn each
// frame as screen sprites. Main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"
#include "render/colour_rgba.h"

class NiTexture;
struct RwRasterImage;

struct LegacyParticleKind {
  static constexpr int kMaxFrames = 5;
  float creationRange = 0.0f;  // squared; 0: no limit
  float size = 0.0f;
  float growth = 0.0f;
  float gravity = 0.0f;
  float widthJitter = 0.0f;
  float heightJitter = 0.0f;
  float windResponse = 0.0f;
  float positionJitter = 0.0f;
  float velocityJitter = 0.0f;
  float stretch = 0.0f;
  int32_t lifetimeMs = 0;
  uint32_t flags = 0;
  CColourRGBA colour;  // alpha 0
  std::array<RwRasterImage*, kMaxFrames> frames{};
  struct LegacyParticle* live = nullptr;
  uint16_t fade = 0;
  uint16_t fadeDivisor = 0;
  uint16_t framePeriod = 0;
  uint8_t kind = 0;
  uint8_t initialAlpha = 0;
  uint8_t lastFrame = 0;
  uint8_t dampingCode = 0;
};

struct LegacyParticle {
  CVector position;
  CVector velocity;  // units per time-step unit
  float size = 0.2f;
  float previousScreenX = 0.0f;  // 0: none yet
  float growth = 0.0f;           // a streak's previous screen y
  CColourRGBA colour;
  LegacyParticle* next = nullptr;
  uint32_t endTimeMs = 0;
  uint16_t fade = 0;
  uint16_t frameCounter = 0;
  int16_t rotationSpeed = 0;  // degrees an update
  int16_t rotation = 0;
  uint8_t frame = 0;
  uint8_t alpha = 255;
};

class LegacyParticles {
 public:
  static constexpr int kKinds = 6;
  static constexpr int kPoolSize = 250;
  static constexpr uint32_t kFileCapacity = 114688;
  // Flag bits.
  static constexpr uint32_t kAlphaBlend = 1u << 2;
  static constexpr uint32_t kStreak = 1u << 3;
  static constexpr uint32_t kJitterHeight = 1u << 5;
  static constexpr uint32_t kStretchVertically = 1u << 8;

  // Reads the configuration and resets the pool, then takes each kind's
  // textures from the "particle" dictionary.
  static void Initialise();
  // Reads the configuration again and frees every particle.
  static void Reset();
  // Gives back every texture and deletes the "particle" dictionary slot.
  static void Shutdown();
  // Null while paused, when the pool is empty or beyond the kind's range.
  static LegacyParticle* Create(int32_t kind, const CVector& position, const CVector& velocity,
                                float size, CColourRGBA colour, int16_t rotationSpeed,
                                uint8_t frame);
  static void Update();
  static void Render();

  // Fills `kinds` from the configuration text; the number of kinds read
  // (kinds not read keep what they held).
  static int32_t ParseConfig(const char* text, size_t size,
                             std::array<LegacyParticleKind, kKinds>& kinds);
  // Takes the kinds from configuration text, keeping their textures.
  static void LoadConfigText(const char* text, size_t size);
  // The multiplier of a damping code at time step `t`.
  static float DampingFactor(uint8_t code, float t);

  static const LegacyParticleKind& Kind(int32_t kind);
  static int32_t LiveCount();
  static int32_t FreeCount();
  // Sprites drawn by the last render.
  static uint32_t LastDrawn();
  // The "pointlight" picture the point lights' glow draws with; null until loaded.
  static RwRasterImage* PointLightRaster();
  static uint64_t HashState(uint64_t h);

 private:
  static void ReadConfig();
  static void ReleaseTextures();
};
