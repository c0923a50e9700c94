#pragma once
// Controllers that feed shaders: the abstract shader controller (its key
// range is the whole float range) and the one that publishes the update time
// to its target through a float extra data named "ZOV_UpdateTime". The time
// publisher is never written to scene files.
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_value_extra_data.h"

class NiShaderTimeController : public NiTimeController {
  NiDeclareRTTI;

 public:
  NiShaderTimeController() {
    m_fLoKeyTime = -FLT_MAX;
    m_fHiKeyTime = FLT_MAX;
  }
};

class NiTimeSyncController : public NiShaderTimeController {
  NiDeclareRTTI;

 public:
  static constexpr const char* kUpdateTimeName = "ZOV_UpdateTime";

  NiTimeSyncController();
  ~NiTimeSyncController() override;

  NiFloatExtraData* GetUpdateTimeData() const { return m_spExtraData; }

  // Stores the application time given (not the scaled time).
  void Update(float time) override;
  void SetTarget(NiObjectNET* target) override;
  bool TargetIsRequiredType() const override;
  bool IsStreamable() const override { return false; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream&) override {}
  void LinkFromStream(NiStream&) override {}
  void PostLinkFromStream(NiStream&) override {}
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream&) override {}
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPointer<NiFloatExtraData> m_spExtraData;
};
