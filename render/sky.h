// The sky, drawn first in every main-view frame with no depth test: a colour
// gradient on the virtual screen, up to three turning dome layers loaded from
// scene files the level file names, the moon and stars, and a band below the
// horizon that hides the seam with the ground. Main thread only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"
#include "engine/core/ni_transform.h"
#include "render/colour_rgba.h"

class NiAVObject;
class NiCamera;
class NiGeometry;
class NiTexture;

struct CSkyMoonSettings {
  float moonSize = 0.0f, shadowSize = 0.0f, shadowLeft = 0.0f, shadowRight = 0.0f;
  int32_t cycleDays = 0;
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  CVector moonPos, northStarPos;
};

struct CSkyStar {
  CVector offset;
  float size = 0.0f;
};

class CSky {
 public:
  static constexpr int kMaxLayers = 5;
  static constexpr int kStarCount = 200;

  // Start-up: the moon mask, the moon settings and the star field.
  static void Init();
  static void LoadMoonSettings();
  // The stars from the shared C-library random stream.
  static void GenerateStars();
  // Loads a scene file (a media path) as the next dome layer; false when it
  // adds none.
  static bool AddDomeLayer(const char* path);
  static void ReleaseDomeLayers();
  // Gives back the moon mask's reference (the stars are plain points).
  static void ReleaseMoonMask();
  // Back to the start-up state: no layers, angles and counters at 0.
  static void Reset();
  static float GetMoonPhaseOffset(int32_t day);

  static void DrawGradient(uint8_t topR, uint8_t topG, uint8_t topB, uint8_t horizonR,
                           uint8_t horizonG, uint8_t horizonB, uint8_t alpha);
  static void DrawDome(NiCamera* camera);
  static void DrawMoonAndStars();
  static void DrawHorizonBand();
  // The four steps with the time cycle's colours.
  static void DrawAll(NiCamera* camera);

  static void SetDomeGeometryColour(NiGeometry* geometry, bool textured, const CColourRGBA& colour);
  static void DrawDomeObject(NiAVObject* object, const CColourRGBA& colour);

  // The night factor from the clock: 1 at night, ramping over the hour
  // before sunrise and the hour before sunset; the forced value instead
  // while the override is on.
  static void RecomputeNightFactor();
  // On: the factor holds `factor` until the override goes off, when it
  // follows the clock again.
  static void SetNightFactorOverride(bool on, float factor = 0.0f);
  static bool NightFactorForced() { return ms_bNightForced; }
  static float NightFactor() { return ms_fNightFactor; }
  static float NightFactorFor(int32_t hour, int32_t minute, int32_t sunrise, int32_t sunset);

  static int LayerCount() { return ms_iLayerCount; }
  static uint64_t LayersDrawn() { return ms_uiLayersDrawn; }
  static const CSkyMoonSettings& MoonSettings() { return ms_kMoon; }
  static const CSkyStar* Stars() { return ms_akStars; }
  static float TurnAngle() { return ms_fTurnAngle; }
  static float DriftPhase() { return ms_fDriftPhase; }
  static const CColourRGBA& TopColour() { return ms_kTop; }
  static const CColourRGBA& HorizonColour() { return ms_kHorizon; }
  // Horizon tilt for a camera right axis (pixels at the right screen edge).
  static float TiltFor(const CVector& right);
  // The layer's local transform for this frame from its loaded one.
  static NiTransform LayerTransform(const NiTransform& base, float angleDegrees,
                                    const NiPoint3& at);

 private:
  static NiAVObject* ms_apLayers[kMaxLayers];
  // Each layer's transform as loaded: a frame turns, squashes and places it
  // afresh, so nothing builds up from one frame to the next.
  static NiTransform ms_akLayerBase[kMaxLayers];
  static int ms_iLayerCount;
  static uint64_t ms_uiLayersDrawn;
  static float ms_fTurnAngle, ms_fDriftPhase, ms_fNightFactor;
  static bool ms_bNightForced;
  static float ms_fForcedNightFactor;
  static float ms_fHorizonY, ms_fTilt;
  static CColourRGBA ms_kTop, ms_kHorizon;
  static CSkyMoonSettings ms_kMoon;
  static CSkyStar ms_akStars[kStarCount];
  static NiTexture* ms_pMoonMask;
};
