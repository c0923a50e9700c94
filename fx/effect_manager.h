#pragma once
// The effect manager and the records it owns: effect handles (one per
// created effect), running effect instances with their runtime primitives,
// and the placements of sleeping effects. Effects step at a fixed 30 Hz,
// fade and lose detail with camera distance, far endless effects sleep and
// wake when the camera returns, and the live count is held to a budget by
// importance. Every record comes from the element store.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_definition.h"
#include "fx/interpolator.h"

class EffectProxy;
struct EffectInstance;

// A placement: rotation (rows), translation and a uniform scale.
struct EffectPlacement {
  float rotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  CVector translation;
  float scale = 1.0f;
  // rotation × point × scale + translation.
  CVector Apply(const CVector& p) const;
  // The same without the translation.
  CVector ApplyDirection(const CVector& v) const;
};

// Turns the rotation so its second column (y) lies along the direction.
void OrientTransformAlong(EffectPlacement& transform, const CVector& direction);

constexpr uint8_t kPrimitiveFinished = 0x01;

// The head of every runtime primitive.
struct EffectPrimitive {
  EffectPrimitive* next = nullptr;
  CTimeStamp start;
  const PrimitiveDefinition* definition = nullptr;
  EffectInstance* owner = nullptr;
  uint8_t flags = 0;  // bit 0 finished, bits 1-2 hide mode

  bool Finished() const { return (flags & kPrimitiveFinished) != 0; }
  int HideMode() const { return (flags >> 1) & 3; }
  void Start();
  void Finish() { flags |= kPrimitiveFinished; }
  void SetHideMode(int mode) { flags = static_cast<uint8_t>((flags & ~6) | ((mode & 3) << 1)); }
  uint8_t Kind() const;
  void Step(const EffectPlacement& placement);
  // The primitive's position in its owner's definition list; -1 when absent.
  int ListPosition() const;

  // Runs the kind's start on a record taken for the definition.
  static bool StartList(EffectInstance* instance, const FxDefinition* list);
  static void End(EffectPrimitive* primitive);
  static void EndAndFreeList(EffectPrimitive** list);
};

constexpr uint16_t kInstanceFinished = 0x100;
constexpr uint16_t kInstanceFadedOut = 0x200;
constexpr uint16_t kInstanceFadingOut = 0x400;
constexpr uint16_t kInstanceStepped = 0x800;
constexpr uint16_t kInstanceKeepAwake = 0x1000;

struct EffectInstance {
  void* link = nullptr;
  EffectPrimitive* primitives = nullptr;
  EffectPlacement placement;
  CVector previousPosition;
  float fade = 1.0f;
  float detail = 1.0f;
  const EffectDefinition* definition = nullptr;
  uint16_t flags = 0;  // bits 0-7 slow-kill countdown

  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  int SlowKillCountdown() const { return flags & 0xFF; }
  bool Start(const EffectDefinition* def);
  void Step();
  void FinishAll();
  void RemoveFinishedPrimitives();
  int SetSlowKill(float seconds);
  void ResetFade();
  void MarkKeepAwake() { flags |= kInstanceKeepAwake; }
  EffectPrimitive* PrimitiveForListPosition(int position) const;
  void SetHideMode(int mode);
  void ReleasePrimitives();
  // Hides at once: fade 0, faded and fading out, and killed when the
  // definition says so.
  void HideNow();
};

struct DormantEffect {
  void* link = nullptr;
  float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
  CVector position;
  const EffectDefinition* definition = nullptr;

  void StorePlacement(const EffectPlacement& placement);
  void LoadPlacement(EffectPlacement* placement) const;
};

struct EffectHandle {
  EffectHandle* next = nullptr;
  EffectInstance* instance = nullptr;
  DormantEffect* dormant = nullptr;
  EffectProxy* owner = nullptr;
  uint8_t group = 0;

  bool Activate(const EffectDefinition* def);
  void Release();
  void MakeDormant();
  void Wake();
  void Finish();
};

class EffectManager {
 public:
  static constexpr float kStepSeconds = 1.0f / 30.0f;
  static constexpr float kDistanceSeconds = 0.2f;

  virtual ~EffectManager() = default;

  void CreateEffect(const EffectId* id, EffectProxy* proxy, uint8_t group);
  void Update();
  void Render(uint8_t group);
  void DrawAllParticleSystems();
  void RemoveHandle(EffectHandle* handle);
  void KillAll();
  void DetachProxy(EffectProxy* proxy);
  void TransferProxy(EffectProxy* from, EffectProxy* to);
  void ResetTimers();
  void IncrementLiveCount() { ++liveCount_; }
  void DecrementLiveCount() { --liveCount_; }
  void UpdateDistance(EffectInstance* instance);
  void UpdateDormancy(EffectHandle* handle);
  // The mirror view clears this while it draws effects.
  void SetDistanceUpdatesAllowed(bool allowed) { distanceUpdatesAllowed_ = allowed; }
  // Whether the budget admits another live effect of the importance.
  bool WithinBudget(int importance) const { return liveCount_ <= 11 * (importance + 1); }

  int32_t LiveCount() const { return liveCount_; }
  int32_t HandleCount() const { return handleCount_; }
  EffectHandle* Handles() const { return handles_; }
  bool Processing() const { return processing_; }
  // Particles drawn by the last render passes (what the renderer will draw).
  int32_t ParticleSystemsDrawn() const { return systemsDrawn_; }
  // Every field back to construction (program start and tests).
  void Reset();

 private:
  void Unlink(EffectHandle* handle);
  void DrawInstance(EffectInstance* instance);

  bool processing_ = false;
  bool distanceUpdatesAllowed_ = true;
  int32_t liveCount_ = 0;
  bool firstRenderPending_ = true;
  CTimeStamp stepTimer_;
  EffectHandle* handles_ = nullptr;
  int32_t handleCount_ = 0;
  CTimeStamp distanceTimer_;
  int32_t systemsDrawn_ = 0;
};

extern EffectManager g_effectManager;

// The camera the distance pass measures from, and whether it sees a sphere.
CVector EffectCameraPosition();
bool EffectCameraSees(const CVector& centre, float radius);
// Whether a mirror is active; the mirror view draws effects with distance
// updates off, so none is reported here.
bool EffectMirrorActive();
