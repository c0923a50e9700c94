#pragma once
// Motion-blur trails: textured ribbons that follow a moving point. Each new
// point adds a pair of vertices across the view; old pairs thin out and the
// ribbon fades from its newest end to its oldest. Twenty trails serve the
// whole game: the motion-blur effect primitive feeds one from its curves,
// and swung weapons, projectiles and bikes feed them directly.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_manager.h"
#include "fx/interpolator.h"
#include "render/im3d.h"

struct RwRasterImage;

struct MotionBlurTrail {
  static constexpr int kMaxPairs = 31;
  int32_t id = 0;
  int32_t pairCount = 0;
  int32_t head = 0;  // the oldest pair once the ring is full
  int32_t capacity = 0;
  float thinning = 1.0f;
  uint8_t free = 1;
  int32_t releaseCountdown = -1;
  uint32_t age = 0;
  uint8_t colour[4] = {};
  CVector a[kMaxPairs];
  CVector b[kMaxPairs];
  RwRasterImage* texture = nullptr;
  float u0 = 0.0f;
  int32_t subdivisions = 0;
  int32_t importance = 0;
  uint8_t flags = 1;  // bit 0: points kept as they come
  CVector reference;
  float alphaMultiplier = 1.0f;

  bool Absolute() const { return (flags & 1) != 0; }
  // Pair i, oldest first, in the world.
  void Pair(int i, CVector* outA, CVector* outB) const;
};

class CMotionBlurTrails {
 public:
  static constexpr int kTrails = 20;
  // The strip work arrays: pairs of one trail after subdivision.
  static constexpr int kStripPairs = 128;

  CMotionBlurTrails() { Reset(); }
  // A trail's id, or -1 when none could be taken (never: a victim is taken).
  int32_t Add(int32_t capacity, float thinningControl, const uint8_t colour[4], int32_t importance);
  MotionBlurTrail* Find(int32_t id);
  void SetReference(int32_t id, const CVector& position);
  void SetAlphaMultiplier(int32_t id, float value);
  void SetTextureOffset(int32_t id, float value);
  void SetColour(int32_t id, const uint8_t colour[4]);
  void SetSubdivisions(int32_t id, int32_t n);
  // The texture of the effect texture table's slot.
  void SetTexture(int32_t id, int32_t slot);
  void ReleaseTrail(int32_t id);
  void DropTrail(int32_t id);
  void AppendPair(int32_t id, const CVector& a, const CVector& b);
  void AddPoint(int32_t id, const CVector& centre, float width);
  void Update();
  void Render();
  void Reset();

  int32_t InUse() const;
  const MotionBlurTrail& TrailAt(int i) const { return trails_[i]; }
  // Quads drawn since the last reset.
  uint64_t QuadsDrawn() const { return quadsDrawn_; }
  const RwIm3DVertex* Vertices() const { return vertices_; }

 private:
  void Flush();
  void BuildStrip(const MotionBlurTrail& trail);

  MotionBlurTrail trails_[kTrails];
  int32_t serial_ = 1;
  uint8_t inUse_ = 0;
  RwRasterImage* defaultTexture_ = nullptr;
  bool defaultLooked_ = false;
  uint32_t lastFrame_ = 0xFFFFFFFFu;
  int32_t vertexCount_ = 0;
  int32_t indexCount_ = 0;
  uint64_t quadsDrawn_ = 0;
  RwIm3DVertex vertices_[4 * kTrails * (kStripPairs - 1)] = {};
  uint16_t indices_[6 * kTrails * (kStripPairs - 1)] = {};
};

extern CMotionBlurTrails g_motionBlurTrails;

struct MotionBlurPrimitive : EffectPrimitive {
  ValueOverTime point = 0, width = 0, textureSpeed = 0, colour = 0, alpha = 0;
  uint8_t runFlags = 0;
  CTimeStamp lastPoint;
  float textureOffset = 0.0f;
  int32_t trail = -1;

  const MotionBlurDefinition* Definition() const {
    return static_cast<const MotionBlurDefinition*>(definition);
  }
  bool Start(const MotionBlurDefinition* def);
  void Update(const EffectPlacement& placement);
  void End();
};
