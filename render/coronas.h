// Coronas: the glows drawn at lights (lamps, lit windows, vehicle lamps, light
// cones and the sun). Callers register a corona every frame they want it
// shown, by an owner id; 56 slots fade each one in and out, optionally hide it
// when something stands between it and the camera, and draw them in two
// passes: world billboards tested against depth inside the world pass, and
// screen sprites with lens flares after it. Main thread only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"

class NiTexture;

// One corona slot.
struct CRegisteredCorona {
  CVector position;
  // 0 = free. Wide enough for an object's address plus a small index.
  uintptr_t id = 0;
  NiTexture* texture = nullptr;
  float size = 0.0f;
  float angle = 0.0f;
  float drawDistance = 0.0f;
  float depthPull = 0.0f;
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t intensity = 0;
  uint8_t fade = 0;
  uint8_t flareKind = 0;
  uint8_t flags = 0;
};

// One row of a lens-flare table.
struct CFlareRow {
  float position;
  float size;
  int16_t colourScale;
  int16_t intensity;
  int16_t texture;  // 1-3 pick corona textures 4-6; 0 ends the table
};

class CCoronas {
 public:
  static constexpr int kSlots = 56;
  static constexpr int kTextures = 8;
  // Slot flag bits.
  static constexpr uint8_t kRegistered = 0x01;
  static constexpr uint8_t kLineOfSight = 0x02;
  static constexpr uint8_t kOffScreen = 0x04;
  static constexpr uint8_t kCreated = 0x08;
  static constexpr uint8_t kNearFade = 0x10;
  static constexpr uint8_t kKeepFadeOffscreen = 0x40;
  // The sun's two owner ids.
  static constexpr uintptr_t kSunCore = 1;
  static constexpr uintptr_t kSunFlare = 2;

  static void Init();
  static void Shutdown();
  static void RegisterCorona(uintptr_t id, uint8_t red, uint8_t green, uint8_t blue,
                             uint8_t intensity, const CVector& position, float size,
                             float drawDistance, NiTexture* texture, uint8_t flareKind,
                             bool lineOfSight, float angle, bool nearFade, bool keepFadeOffscreen,
                             float depthPull);
  static void RegisterCoronaByTexture(uintptr_t id, uint8_t red, uint8_t green, uint8_t blue,
                                      uint8_t intensity, const CVector& position, float size,
                                      float drawDistance, int32_t textureNumber, uint8_t flareKind,
                                      bool lineOfSight, float angle, bool nearFade,
                                      bool keepFadeOffscreen, float depthPull);
  static void UpdateCoronaPosition(uintptr_t id, const CVector& position, float drawDistance,
                                   float angle);
  // Once a frame after the last registration: the fades move, unused slots free.
  static void Update();
  // One pass: screen sprites (true) or world billboards (false).
  static void Render(bool screenPass);
  static void RegisterSunCoronas();

  // Back to the start: no textures, all slots free, the counters at 0.
  static void Reset();
  static const CRegisteredCorona& Slot(int i) { return ms_aCoronas[i]; }
  static int UsedSlots();
  static NiTexture* Texture(int i) { return i >= 0 && i < kTextures ? ms_apTextures[i] : nullptr; }
  // Coronas drawn (either pass) since start.
  static uint64_t Drawn() { return ms_uiDrawn; }
  static const CFlareRow* FlareTable(int kind);
  // The flares' strength for a sun-to-view dot product, 0 to 1.
  static float FlareStrength(float sunDot);
  // Whether the line-of-sight test is running (the line test asks).
  static bool TestingLineOfSight() { return ms_bTesting; }

 private:
  static CRegisteredCorona ms_aCoronas[kSlots];
  static NiTexture* ms_apTextures[kTextures];
  static uint64_t ms_uiDrawn;
  static bool ms_bTesting;
};
