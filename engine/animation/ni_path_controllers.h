#pragma once
// The older forms of the path and look-at interpolators: time controllers
// that place their target from data of their own, without an interpolator.
// The path controller moves it along a curve (turning and banking it when
// asked); the look-at controller turns one of its axes towards another
// object on every update.
#include <cstdint>

#include "engine/animation/ni_path_interpolator.h"
#include "engine/core/ni_time_controller.h"

class NiAVObject;

class NiPathController : public NiTimeController {
  NiDeclareRTTI;

 public:
  NiPathController() = default;
  ~NiPathController() override;
  static NiObject* CreateObject();

  NiPathCurve& GetCurve() { return m_kCurve; }
  const NiPathCurve& GetCurve() const { return m_kCurve; }
  uint16_t GetPathFlags() const { return m_kCurve.m_usFlags; }
  void SetPathFlags(uint16_t flags) { m_kCurve.m_usFlags = flags; }
  NiPosData* GetPathData() const { return m_kCurve.m_spPathData; }
  NiFloatData* GetPctData() const { return m_kCurve.m_spPctData; }
  void SetPathData(NiPosData* data);
  void SetPctData(NiFloatData* data);

  void Update(float time) override;
  bool IsTransformController() const override { return true; }
  bool TargetIsRequiredType() const override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPathCurve m_kCurve;
};

class NiLookAtController : public NiTimeController {
  NiDeclareRTTI;

 public:
  NiLookAtController();
  static NiObject* CreateObject();

  uint16_t GetLookAtFlags() const { return m_usFlags; }
  void SetLookAtFlags(uint16_t flags) { m_usFlags = flags; }
  NiAVObject* GetLookAt() const { return m_pkLookAt; }
  void SetLookAt(NiAVObject* object) { m_pkLookAt = object; }

  // Every call, whatever the time: the look-at object moves on its own.
  void Update(float time) override;
  bool IsTransformController() const override { return true; }
  bool TargetIsRequiredType() const override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 0;
  NiAVObject* m_pkLookAt = nullptr;  // the scene graph holds it
  // Set while comparing, so a look-at object whose subtree holds this
  // controller does not bring the comparison back here.
  mutable bool m_bComparing = false;
};

void NiRegisterPathControllerLoaders();
