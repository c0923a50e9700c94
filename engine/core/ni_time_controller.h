// The base of every time controller: its timing (mode, cycle, frequency,
// phase, key-time range, start and stop, the map from application time to
// the controller's own), its target and its place in the target's chain.
// The class itself stays constructible: it updates nothing and accepts any
// target.
#pragma once
#include <cfloat>
#include <cstdint>

#include "engine/core/ni_object.h"

class NiObjectNET;

class NiTimeController : public NiObject {
  NiDeclareRTTI;

 public:
  enum AnimType : uint16_t { APP_TIME = 0, APP_INIT = 1 };
  enum CycleType : uint16_t { LOOP = 0, REVERSE = 1, CLAMP = 2 };
  enum : uint16_t {
    ANIMTYPE_MASK = 0x0001,
    CYCLETYPE_MASK = 0x0006,
    CYCLETYPE_POS = 1,
    ACTIVE_MASK = 0x0008,
    DIRECTION_MASK = 0x0010,
    MANAGER_CONTROLLED_MASK = 0x0020,
    COMPUTE_SCALED_TIME_MASK = 0x0040,
    FORCE_UPDATE_MASK = 0x0080,
  };

  NiTimeController() = default;
  // Releases a long chain one link at a time, not by recursion.
  ~NiTimeController() override;

  // Refuses (false, logged) a link that would close the chain on itself.
  bool SetNext(NiTimeController* next);
  NiTimeController* GetNext() const { return m_spNext; }

  virtual void Start(float time);
  virtual void Stop();
  virtual void Update(float) {}
  virtual void SetTarget(NiObjectNET* target);
  // Whether the controller moves its target's transform.
  virtual bool IsTransformController() const { return false; }
  virtual bool IsVertexController() const { return false; }
  virtual float ComputeScaledTime(float time);
  // Called for each controller of a geometry right before it is drawn.
  virtual void BeforeDraw() {}
  virtual bool IsStreamable() const { return true; }
  virtual bool TargetIsRequiredType() const { return true; }

  // True when this update should be skipped: inactive, or the same time (or
  // scaled time) as the last one without a forced update. Stores the scaled
  // time otherwise.
  bool DontDoUpdate(float time);

  NiObjectNET* GetTarget() const { return m_pkTarget; }
  uint16_t GetFlags() const { return m_uFlags; }
  void SetFlags(uint16_t flags) { m_uFlags = flags; }
  bool GetActive() const { return (m_uFlags & ACTIVE_MASK) != 0; }
  void SetActive(bool on) { SetFlag(ACTIVE_MASK, on); }
  AnimType GetAnimType() const { return AnimType(m_uFlags & ANIMTYPE_MASK); }
  void SetAnimType(AnimType type) { SetFlag(ANIMTYPE_MASK, type == APP_INIT); }
  uint16_t GetCycleType() const { return (m_uFlags & CYCLETYPE_MASK) >> CYCLETYPE_POS; }
  void SetCycleType(CycleType type) {
    m_uFlags = uint16_t((m_uFlags & ~CYCLETYPE_MASK) | (uint16_t(type) << CYCLETYPE_POS));
  }
  bool GetPlayBackwards() const { return (m_uFlags & DIRECTION_MASK) != 0; }
  void SetPlayBackwards(bool on) { SetFlag(DIRECTION_MASK, on); }
  void ForceNextUpdate() { SetFlag(FORCE_UPDATE_MASK, true); }
  float GetFrequency() const { return m_fFrequency; }
  void SetFrequency(float f) { m_fFrequency = f; }
  float GetPhase() const { return m_fPhase; }
  void SetPhase(float p) { m_fPhase = p; }
  float GetBeginKeyTime() const { return m_fLoKeyTime; }
  float GetEndKeyTime() const { return m_fHiKeyTime; }
  void SetBeginKeyTime(float t) { m_fLoKeyTime = t; }
  void SetEndKeyTime(float t) { m_fHiKeyTime = t; }
  float GetStartTime() const { return m_fStartTime; }
  float GetLastTime() const { return m_fLastTime; }
  float GetScaledTime() const { return m_fScaledTime; }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  // The cycle and key-range part of ComputeScaledTime.
  static float MapToKeyRange(float x, float lo, float hi, uint16_t cycle, bool backwards);
  void SetFlag(uint16_t mask, bool on) {
    m_uFlags = on ? uint16_t(m_uFlags | mask) : uint16_t(m_uFlags & ~mask);
  }
  // The member copy the concrete classes' clones share: timing, the target
  // through the cloning map and clones of the rest of the chain.
  void CopyMembers(NiTimeController* clone, NiCloningContext& context);

  uint16_t m_uFlags = ACTIVE_MASK | (CLAMP << CYCLETYPE_POS) | COMPUTE_SCALED_TIME_MASK;
  float m_fFrequency = 1.0f;
  float m_fPhase = 0.0f;
  float m_fLoKeyTime = FLT_MAX;
  float m_fHiKeyTime = -FLT_MAX;
  float m_fStartTime = -FLT_MAX;
  float m_fLastTime = -FLT_MAX;
  float m_fWeightedLastTime = 0.0f;
  float m_fScaledTime = -FLT_MAX;
  bool m_bScaledTimeSet = false;
  NiObjectNET* m_pkTarget = nullptr;

 private:
  NiPointer<NiTimeController> m_spNext;
};
